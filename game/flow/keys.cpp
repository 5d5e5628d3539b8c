/*
 * Counts level keys and box keys and runs the screens that spend them. A level-key pickup raises
 * CoinManager's counter and stores it; the key-model screen spends from the stored number and
 * keeps one unlock flag per model. Box keys exist twice: a stored count shown by BoxKeysControll,
 * and the BoxRoof purse that Shop pays from. Nothing here moves keys between the two. Both box
 * lists clone a template row per entry in Start and later find the clicked row by its child index,
 * so the order of children matters.
 */
#include "game/flow/keys.h"

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "game/flow/coins.h"
#include "game/flow/counters.h"
#include "game/flow/shop.h"
#include "game/shared_keys.h"

namespace hushwing::flow {

using engine::PlayerPrefs;

namespace {
// The counter is static and outlives scenes, so a world reset has to clear it explicitly.
const bool kReset = engine::ResetWithWorld([] { BoxKeysControll::boxkeys = 0; });

void SetActive(const engine::Ref<engine::GameObject>& object, bool on) {
  if (object) object->SetActive(on);
}

// An index outside the children gives null instead of reaching GetChild, which lets the row code
// below skip parts that a layout lacks.
engine::Transform* ChildAt(engine::Transform& parent, int index) {
  return index >= 0 && index < parent.childCount() ? &parent.GetChild(index) : nullptr;
}

engine::Button* ButtonOfChild(engine::Transform& row, int index) {
  engine::Transform* child = ChildAt(row, index);
  return child ? child->gameObject().GetComponent<engine::Button>() : nullptr;
}

engine::Text* TextOf(engine::Transform* t) {
  return t ? t->gameObject().GetComponentInChildren<engine::Text>(true) : nullptr;
}
}  // namespace

// ---- MysKey

void MysKey::OnTriggerEnter(engine::Collider& other) {
  // Destroy does not remove the object at once, so taken_ stops a second contact from counting the
  // same key again.
  if (taken_ || !other.CompareTag(kPlayerTag)) return;
  taken_ = true;
  SetActive(not_, false);
  SetActive(notKey, true);
  if (sparkleObj) engine::Instantiate(*sparkleObj, transform().position(), transform().rotation());
  CoinManager::numberOfMKeys = SaturatingAdd(CoinManager::numberOfMKeys, 1);
  // Stored at the pickup itself, so the key is kept even if the player leaves the level before its
  // exit.
  PlayerPrefs::SetInt("NumberOfMysKeys", CoinManager::numberOfMKeys);
  engine::Destroy(gameObject());
}

// ---- MysKyeManager, MsKeyCollector

void MysKyeManager::Awake() {
  currentMyskeysIndex = ShowOnlyModel(mkeysModels, PlayerPrefs::GetInt("SelectedKeys", 0), this);
  // A key bought on an earlier visit stays bought: its flag is read back, or the player would pay again.
  for (MysKeysBlueprint& key : mkeys)
    if (key.keyprice == 0 || PlayerPrefs::GetInt(key.myname, 0) == 1) key.iskeyUnlocked = true;
  // This has to follow the loop above: the button is hidden by the unlock flags, and an owned key
  // would otherwise be offered for sale.
  UpdateKeyUI();
}

// Models and blueprints are separate lists that may differ in length, so the shown model's index
// is checked against mkeys. The pointer refers into the vector and must not be kept across a
// resize.
MysKeysBlueprint* MysKyeManager::Current() {
  return currentMyskeysIndex >= 0 && currentMyskeysIndex < int(mkeys.size()) ? &mkeys[size_t(currentMyskeysIndex)]
                                                                             : nullptr;
}

// Chooses one of three states for the button. A missing or unlocked key hides it. For a price of
// 5, a player with 4 keys sees it disabled, and one with 5 can press it and gets the alert.
void MysKyeManager::UpdateKeyUI() {
  const int keys = PlayerPrefs::GetInt("NumberOfMysKeys", 0);
  if (keysText) keysText->text = engine::ToString(keys);
  const MysKeysBlueprint* key = Current();
  if (!keyButton) return;
  if (!key || key->iskeyUnlocked) {
    keyButton->gameObject().SetActive(false);
    return;
  }
  if (auto* label = keyButton->GetComponentInChildren<engine::Text>(true))
    label->text = "UNLOCK WITH " + engine::ToString(key->keyprice);
  keyButton->gameObject().SetActive(true);
  const bool affordable = keys >= key->keyprice;
  keyButton->interactable = affordable;
  SetActive(alert, affordable);
  if (affordable && alerto) alerto->SetTrigger("Alerting");
}

void MysKyeManager::UnlockedKeys() {
  MysKeysBlueprint* key = Current();
  // Leaving early for an unlocked key keeps a repeated press from paying twice.
  if (!key || key->iskeyUnlocked) return;
  PlayerPrefs::SetInt("NumberOfMysKeys", SaturatingSub(PlayerPrefs::GetInt("NumberOfMysKeys", 0), key->keyprice));
  // This is the flag Awake reads back, so two blueprints must not share a myname. With 12 keys and
  // a price of 5, 7 stay stored.
  PlayerPrefs::SetInt(key->myname, 1);
  key->iskeyUnlocked = true;
  UpdateKeyUI();
}

// Shows the model chosen under the same "SelectedKeys" preference as MysKyeManager, without prices
// or unlocking.
void MsKeyCollector::Start() {
  currentMyskeysIndex = ShowOnlyModel(mkeysModels, PlayerPrefs::GetInt("SelectedKeys", 0), this);
}

// ---- Box keys and purse

void BoxKeysControll::Awake() { boxkeys = PlayerPrefs::GetInt("NumberOfBoxKeys", 0); }

void BoxKeysControll::Update() {
  // Read afresh each frame, so keys added by BoxRoomScene appear whichever of the two woke first.
  if (BkeysText) BkeysText->text = engine::ToString(boxkeys);
}

void BoxRoomScene::Awake() {
  // Starting from the stored count makes the order of Awake calls irrelevant. With 3 stored, this
  // writes 10; BoxKeysControll then reads 10, or has already read 3 and is overwritten with 10.
  BoxKeysControll::boxkeys = SaturatingAdd(PlayerPrefs::GetInt("NumberOfBoxKeys", 0), 7);
  PlayerPrefs::SetInt("NumberOfBoxKeys", BoxKeysControll::boxkeys);
}

void BoxRoof::Awake() {
  // The first purse keeps its balance across scenes; a later scene's copy is removed along with
  // its own starting BoxKeys.
  if (instance && instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  instance = this;
  engine::DontDestroyOnLoad(gameObject());
}

void BoxRoof::UseBoxKeys(int amount) { BoxKeys = SaturatingSub(BoxKeys, amount); }

// ---- Box lists

void Shop::Start() {
  if (!ShopScrollView) return;
  engine::Transform& view = ShopScrollView->transform();
  // The template must be child 0. Three clones line up behind it as children 1, 2 and 3 and move
  // to 0, 1 and 2 when it is destroyed, which is the numbering the click handler expects.
  engine::Transform* first = ChildAt(view, 0);
  if (!first) return;
  ItemTemplate = &first->gameObject();
  for (size_t i = 0; i < ShopItemsList.size(); ++i) {
    const ShopItem& item = ShopItemsList[i];
    g = &engine::Instantiate(*ItemTemplate, &view);
    engine::Transform& row = g->transform();
    // Expected row layout: child 0 is the picture, child 1 the price box with its text under the
    // first child, child 2 the buy button. A part that is absent is skipped.
    if (engine::Transform* picture = ChildAt(row, 0))
      if (auto* image = picture->gameObject().GetComponent<engine::Image>()) image->sprite = item.Image;
    if (engine::Transform* priceBox = ChildAt(row, 1)) {
      if (auto* price = TextOf(ChildAt(*priceBox, 0))) price->text = engine::ToString(item.Price);
    }
    // g and buyBtn are overwritten on each pass and end up at the last row, so a click finds its
    // row by index instead.
    buyBtn = ButtonOfChild(row, 2);
    if (buyBtn) {
      buyBtn->interactable = !item.IsPurchased;
      // The index is captured by value and the shop through a Ref, because the button may outlive
      // this component.
      buyBtn->onClick.AddListener([self = engine::Ref<Shop>(this), i] {
        if (self) self->OnShopItemBtnClicked(int(i));
      });
    }
  }
  engine::Destroy(*ItemTemplate);  // row i becomes the scroll view's child i
}

void Shop::OnShopItemBtnClicked(int index) {
  // The method is also registered by name, so the index need not come from the listeners made in
  // Start.
  if (index < 0 || index >= int(ShopItemsList.size())) return;
  ShopItem& item = ShopItemsList[size_t(index)];
  BoxRoof* purse = BoxRoof::Instance();
  engine::Transform* row = ShopScrollView ? ChildAt(ShopScrollView->transform(), index) : nullptr;
  engine::Button* button = row ? ButtonOfChild(*row, 2) : nullptr;
  engine::Text* label = button ? TextOf(ChildAt(button->transform(), 0)) : nullptr;
  if (!purse || !purse->HasEnoughBoxKeys(item.Price)) {
    engine::Debug::Log("Not enough Box Keys");
    // Said on the row itself: the press would otherwise do nothing a player can see.
    const int held = purse ? purse->BoxKeys : 0;
    // With a price of 5 and 3 keys held the row says "NEED 2 MORE"; without a purse, the full 5.
    if (label) label->text = engine::Format("NEED {0} MORE", SaturatingSub(item.Price, held));
    return;
  }
  // From here the purchase goes through even if the row, button or label is missing; those only
  // show the result. The purchase mark, like the purse, is kept in memory.
  purse->UseBoxKeys(item.Price);
  item.IsPurchased = true;
  if (button) button->interactable = false;
  if (label) label->text = "Opened";
}

void Shop::Update() {
  if (purseText) purseText->text = engine::ToString(BoxRoof::Instance() ? BoxRoof::Instance()->BoxKeys : 0);
}

void BoxKeyManager::Start() {
  if (!BoxScrollView || !ItemTemplate) return;
  engine::Transform& view = BoxScrollView->transform();
  // itemTemplate differs from ItemTemplate only in case: this one just records the first child,
  // while the rows are cloned from the editor's ItemTemplate.
  if (engine::Transform* first = ChildAt(view, 0)) itemTemplate = &first->gameObject();
  for (size_t i = 0; i < BoxItemsList.size(); ++i) {
    const BoxItem& item = BoxItemsList[i];
    g = &engine::Instantiate(*ItemTemplate, &view);
    engine::Transform& row = g->transform();
    // Rows here have no picture, so the price box is child 0 and the two buttons are children 1
    // and 2.
    if (engine::Transform* priceBox = ChildAt(row, 0)) {
      if (auto* price = TextOf(ChildAt(*priceBox, 0))) price->text = engine::ToString(item.Price);
    }
    if (engine::Button* take = ButtonOfChild(row, 1)) take->interactable = !item.IsPurchased;
    buyBtn = ButtonOfChild(row, 2);
    if (buyBtn) {
      buyBtn->interactable = !item.IsPurchased;
      buyBtn->onClick.AddListener([self = engine::Ref<BoxKeyManager>(this), i] {
        if (self) self->OnShopItemBtnClicked(int(i));
      });
    }
  }
}

// The template stays as the first child, so which row's button this disables depends on the
// scene's layout; rows are addressed as the scroll view's child `index`.
void BoxKeyManager::OnShopItemBtnClicked(int index) {
  if (index < 0 || index >= int(BoxItemsList.size())) return;
  // The entry is marked before the view is looked up, so it counts as taken even without a scroll
  // view.
  BoxItemsList[size_t(index)].IsPurchased = true;
  if (!BoxScrollView) return;
  engine::Transform* row = ChildAt(BoxScrollView->transform(), index);
  if (engine::Button* button = row ? ButtonOfChild(*row, 2) : nullptr) button->interactable = false;
}

}  // namespace hushwing::flow

using namespace hushwing::flow;

HUSHWING_COMPONENT(MysKey) {
  // Content calls this field "not", which C++ reserves as an operator word, hence the underscore
  // in the member's name.
  type.Field("not", &MysKey::not_).Field("notKey", &MysKey::notKey).Field("sparkleObj", &MysKey::sparkleObj);
}
HUSHWING_COMPONENT(MysKyeManager) {
  type.Field("mkeysModels", &MysKyeManager::mkeysModels)
      .Field("mkeys", &MysKyeManager::mkeys)
      .Field("keyButton", &MysKyeManager::keyButton)
      .Field("alert", &MysKyeManager::alert)
      .Field("keysText", &MysKyeManager::keysText)
      .Field("alerto", &MysKyeManager::alerto)
      .Method("UpdateKeyUI", &MysKyeManager::UpdateKeyUI)
      .Method("UnlockedKeys", &MysKyeManager::UnlockedKeys);
}
HUSHWING_COMPONENT(MsKeyCollector) { type.Field("mkeysModels", &MsKeyCollector::mkeysModels); }
HUSHWING_COMPONENT(BoxKeysControll) { type.Field("BkeysText", &BoxKeysControll::BkeysText); }
HUSHWING_COMPONENT(BoxRoomScene) {}
HUSHWING_COMPONENT(BoxRoof) { type.Field("BoxKeys", &BoxRoof::BoxKeys); }
HUSHWING_COMPONENT(Shop) {
  type.Field("ShopItemsList", &Shop::ShopItemsList)
      .Field("ShopScrollView", &Shop::ShopScrollView)
      .Field("purseText", &Shop::purseText)
      .Method("OnShopItemBtnClicked", &Shop::OnShopItemBtnClicked);
}
HUSHWING_COMPONENT(BoxKeyManager) {
  type.Field("BoxItemsList", &BoxKeyManager::BoxItemsList)
      .Field("ItemTemplate", &BoxKeyManager::ItemTemplate)
      .Field("BoxScrollView", &BoxKeyManager::BoxScrollView)
      .Method("OnShopItemBtnClicked", &BoxKeyManager::OnShopItemBtnClicked);
}
