/*
 * Runs the shop, its info card and the components that show the chosen model elsewhere. Awake
 * merges remote prices with the models from content and works out which are unlocked; browsing,
 * buying and the coin video then change that state, and UpdateButtons derives the buttons from it.
 * Components share their state through the preferences: the wallet, the chosen model and one
 * unlock flag per model. ShowOnlyModel turns a stored index into a usable one, which the browsing
 * code relies on.
 */
#include "game/flow/shop.h"

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/media/haptics.h"
#include "game/flow/coins.h"
#include "game/flow/counters.h"
#include "game/flow/level_flow.h"
#include "game/flow/remote_values.h"
#include "game/flow/reward_videos.h"
#include "game/flow/services_access.h"
#include "game/gameplay/player_input.h"
#include "game/shared_keys.h"

namespace hushwing::flow {

using engine::Haptics;
using engine::PlayerPrefs;

namespace {
// Preferences: "NumberOfLevel" when the shop's coin video was last watched.
constexpr std::string_view kShopVideoLevelKey = "ShopVideoLevel";

// Shows or hides the button's whole object; whether it can be pressed is set separately through
// `interactable`.
void Show(const engine::Ref<engine::Button>& button, bool on) {
  if (button) button->gameObject().SetActive(on);
}

void SetButtonText(engine::Button& button, const std::string& text) {
  if (auto* label = button.GetComponentInChildren<engine::Text>(true)) label->text = text;
}
}  // namespace

// Returns the index really shown, and callers must keep that one instead of the stored one: a
// stored 7 with 5 models gives 0. The preference itself is not corrected.
int ShowOnlyModel(const std::vector<engine::Ref<engine::GameObject>>& models, int index,
                  const engine::Object* context) {
  if (index < 0 || index >= int(models.size())) {
    engine::Debug::LogError(engine::Format("Stored model index {0} is not in the list of {1} models; showing model 0",
                                           index, models.size()),
                            context);
    index = 0;
  }
  for (auto& model : models)
    if (model) model->SetActive(false);
  // Checked again because an empty list also ends up with index 0, where there is nothing to show.
  if (index < int(models.size()) && models[size_t(index)]) models[size_t(index)]->SetActive(true);
  return index;
}

// ---- ShopManager

std::vector<int> ShopManager::ParsePriceRewardRange(const std::string& text) const { return ParseIntList(text, this); }
std::vector<int> ShopManager::GetPrices() const { return ParsePriceRewardRange(GetParameter("Duck_prices")); }
std::optional<int> ShopManager::Get_Coins_RV_Reward() const { return GetIntParameter("more_coins_rv_reward", this); }

// The order matters: prices first, because a price of 0 unlocks a model, then the unlock flags,
// then the buttons that depend on both.
void ShopManager::Awake() {
  if (text && btext) {
    if (std::optional<int> amount = Get_Coins_RV_Reward()) btext->text = engine::ToString(*amount);
  }
  std::vector<int> prices = GetPrices();
  if (prices.size() > chickz.size())
    engine::Debug::LogError(engine::Format("Duck_prices lists {0} prices for {1} models; the extra prices are ignored",
                                           prices.size(), chickz.size()),
                            this);
  // Prices are matched by position. With fewer prices than models, the remaining ones keep their
  // price from content.
  for (size_t i = 0; i < prices.size() && i < chickz.size(); ++i) chickz[i].price = prices[i];
  currentChickIndex = ShowOnlyModel(chickModels, PlayerPrefs::GetInt("SelectedChick", 0), this);
  // The model's name doubles as its preference key; UnlockChick writes the same key.
  for (ChickBlueprint& chick : chickz) chick.isUnlocked = chick.price == 0 || PlayerPrefs::GetInt(chick.name, 0) != 0;
  UpdateButtons();
}

void ShopManager::Update() {
  // Read from the preferences each frame, so a change to the stored wallet made elsewhere shows up
  // here too.
  if (coinsText) coinsText->text = engine::ToString(PlayerPrefs::GetInt(kNumberOfCoinsKey, 0));
  UpdateButtons();
}

// The index follows `chickModels`, which can be longer than `chickz`; such a model has no entry,
// and callers must handle null.
ChickBlueprint* ShopManager::Current() {
  return currentChickIndex >= 0 && currentChickIndex < int(chickz.size()) ? &chickz[size_t(currentChickIndex)]
                                                                          : nullptr;
}

bool ShopManager::CoinVideoOffered() {
  // One watched video per value of "NumberOfLevel". The defaults 0 and -1 make the first offer
  // available; after a video at level 4 the test is 4 > 4, and it holds again at 5.
  return PlayerPrefs::GetInt("NumberOfLevel", 0) > PlayerPrefs::GetInt(kShopVideoLevelKey, -1);
}

void ShopManager::UpdateButtons() {
  if (btn) btn->interactable = CoinVideoOffered();
  const ChickBlueprint* chick = Current();
  // A model without an entry has no price to ask for and is treated like an unlocked one.
  if (!chick || chick->isUnlocked) {
    Show(buyButton, false);
    Show(playButton, true);
    Show(locking, false);
    return;
  }
  // At a price of 300, a wallet of 250 shows the buy button disabled together with the play and
  // locking buttons; a wallet of 300 shows the buy button alone, enabled.
  const bool affordable = PlayerPrefs::GetInt(kNumberOfCoinsKey, 0) >= chick->price;
  Show(buyButton, true);
  if (buyButton) {
    buyButton->interactable = affordable;
    SetButtonText(*buyButton, engine::ToString(chick->price));
  }
  Show(playButton, !affordable);
  Show(locking, !affordable);
}

void ShopManager::Browse(int step) {
  const int count = int(chickModels.size());
  if (count == 0) return;
  // The index needs no check: Awake and the modulo below keep it within `chickModels`, and the
  // empty list has returned already.
  if (chickModels[size_t(currentChickIndex)]) chickModels[size_t(currentChickIndex)]->SetActive(false);
  // Adding `count` keeps the sum from going negative, since % would keep the sign: with 5 models,
  // index 0 and step -1 give 4. This holds for steps down to -count.
  currentChickIndex = (currentChickIndex + step + count) % count;
  if (chickModels[size_t(currentChickIndex)]) chickModels[size_t(currentChickIndex)]->SetActive(true);
  // Locked models can be looked at but are not stored, so the last unlocked choice remains
  // selected.
  if (const ChickBlueprint* chick = Current(); chick && chick->isUnlocked)
    PlayerPrefs::SetInt("SelectedChick", currentChickIndex);
  Haptics::SoftImpact();
  if (sound) sound->Play();
  UpdateButtons();
}

void ShopManager::ChangeNext() { Browse(1); }
void ShopManager::ChangePrevious() { Browse(-1); }

// The affordability test lives in UpdateButtons, which decides whether the buy button can be
// pressed.
void ShopManager::UnlockChick() {
  ChickBlueprint* chick = Current();
  if (!chick) return;
  // Starts from the stored wallet, not the value in memory, and must come before StoreWallet.
  CoinManager::numberOfCoins = SaturatingSub(PlayerPrefs::GetInt(kNumberOfCoinsKey, 0), chick->price);
  StoreWallet();
  PlayerPrefs::SetInt(chick->name, 1);
  PlayerPrefs::SetInt("SelectedChick", currentChickIndex);
  // Awake alone reads the flag back from the preferences, so the copy in memory is updated here
  // for UpdateButtons and the card.
  chick->isUnlocked = true;
  const int bought = SaturatingAdd(GetStoredInt("Chick", 0), 1);
  SetStoredInt("Chick", bought);
  // `bought` already includes this purchase, so the event is first sent at the eleventh and again
  // at each later one.
  if (bought > 10) SendToAttribution("Unlock_all_skins");
  Show(locking, false);
  Show(playButton, true);
  if (sparkleObj) engine::Instantiate(*sparkleObj, transform().position(), transform().rotation());
  Haptics::SoftImpact();
  if (buysound) buysound->Play();
  UpdateButtons();
}

void ShopManager::noCoinBtn() {
  noCoin->SetTrigger("nomorecoin");
  Haptics::SoftImpact();
}

void ShopManager::ShopAd() {
  // Tests the offer itself at the moment of the press, not just the button state from the last
  // update.
  if (!CoinVideoOffered()) return;
  ShowRV("rv", ForComponent(this, [](ShopManager& self, bool watched) { self.shopGain(watched); }));
  Haptics::SoftImpact();
}

void ShopManager::shopGain(bool watched) {
  if (!watched) {
    SendPair("rewarded_closed_no_reward");
    return;
  }
  std::optional<int> amount = Get_Coins_RV_Reward();
  // Leaves before the level is recorded, so the offer stays open when no amount could be read.
  if (!amount) return;
  AddToWallet(*amount);
  // Has to precede UpdateButtons, which compares this value and so disables the video button at
  // once.
  PlayerPrefs::SetInt(kShopVideoLevelKey, PlayerPrefs::GetInt("NumberOfLevel", 0));
  UpdateButtons();
  SendPair("GetMoreCoins_shopRV");
}

// ---- ShopCard

std::string ShopCard::StateLine(const ChickBlueprint& chick, int wallet, bool worn) {
  if (chick.isUnlocked) return worn ? "WEARING" : "OWNED";
  if (wallet >= chick.price) return engine::Format("{0} coins", chick.price);
  return engine::Format("{0} coins - {1} more needed", chick.price, SaturatingSub(chick.price, wallet));
}

// Holds no state of its own: it follows the shop's current index, so browsing needs no call to the
// card.
void ShopCard::LateUpdate() {
  if (!shop) return;
  const int index = shop->currentChickIndex;
  if (index < 0 || index >= int(shop->chickz.size())) return;
  const ChickBlueprint& chick = shop->chickz[size_t(index)];
  // `names` may be shorter than the model list; the entry's own name fills the gap.
  if (nameText) nameText->text = index < int(names.size()) ? names[size_t(index)] : chick.name;
  if (stateText)
    stateText->text = StateLine(chick, PlayerPrefs::GetInt(kNumberOfCoinsKey, 0),
                                PlayerPrefs::GetInt("SelectedChick", 0) == index);
  // Past the end of `colors` the portrait keeps the colour it had.
  if (portrait && index < int(colors.size())) portrait->color = colors[size_t(index)];
}

// ---- Opening the shop, the hero's model

void StarterChick::Awake() {
  // Unlocks a model for free if `unlockKey` equals its name. The shop reads that flag in its own
  // Awake, so this must have run earlier to count in that visit. A flag that is already set is not
  // written again.
  if (!unlockKey.empty() && PlayerPrefs::GetInt(unlockKey, 0) == 0) PlayerPrefs::SetInt(unlockKey, 1);
}

void _ShopButton::Shop() {
  engine::SceneManager::LoadScene(ShoptoLoad);
  PlayerPrefs::SetInt(kSavedSceneKey, ActiveBuildIndex());
}

// Reads the same preference the shop writes, so the model shown is the one last chosen there.
void ChickSelector::Awake() {
  currentChickIndex = ShowOnlyModel(chicks, PlayerPrefs::GetInt("SelectedChick", 0), this);
}

// Defaulted here, where player_input.h is included, because destroying the owned Player needs its
// complete type.
_ChickPay::_ChickPay() = default;
_ChickPay::~_ChickPay() = default;

void _ChickPay::Awake() {
  playerInput = std::make_unique<gameplay::Player>();
  animator = GetComponentInChildren<engine::Animator>(true);
}

void _ChickPay::OnEnable() {
  // The test covers being enabled before Awake has created the input.
  if (playerInput) playerInput->Enable();
}

void _ChickPay::OnDisable() {
  if (playerInput) playerInput->Disable();
}

void _ChickPay::Update() {
  if (!playerInput || !animator) return;
  glm::vec2 move = playerInput->PlayerMain().Move().ReadValue<glm::vec2>();
  // The input's y goes to z, as movement on the ground; the length is that of the stick itself, so
  // (0.6, 0.8) gives a speed of 1.
  animator->SetFloat("Speed", glm::length(glm::vec3(move.x, 0.0f, move.y)));
}

// ---- Chicksho

void Chicksho::Start() { currentCarIndex = ShowOnlyModel(carModel, PlayerPrefs::GetInt("Selector", 0), this); }

void Chicksho::ChangeNext() {
  const int count = int(carModel.size());
  // Also protects the modulo below from a count of zero.
  if (count == 0) return;
  if (carModel[size_t(currentCarIndex)]) carModel[size_t(currentCarIndex)]->SetActive(false);
  // Steps forward only, so no `count` has to be added: with 3 models, index 2 wraps to 0.
  currentCarIndex = (currentCarIndex + 1) % count;
  if (carModel[size_t(currentCarIndex)]) carModel[size_t(currentCarIndex)]->SetActive(true);
  PlayerPrefs::SetInt("SelectedCar", currentCarIndex);
}

}  // namespace hushwing::flow

using namespace hushwing::flow;

// `currentChickIndex` is not registered, since Awake sets it from the preferences.
HUSHWING_COMPONENT(ShopManager) {
  type.Field("btn", &ShopManager::btn)
      .Field("text", &ShopManager::text)
      .Field("btext", &ShopManager::btext)
      .Field("iLeveltoLoad", &ShopManager::iLeveltoLoad)
      .Field("chickModels", &ShopManager::chickModels)
      .Field("chickz", &ShopManager::chickz)
      .Field("buyButton", &ShopManager::buyButton)
      .Field("playButton", &ShopManager::playButton)
      .Field("sound", &ShopManager::sound)
      .Field("buysound", &ShopManager::buysound)
      .Field("coinsText", &ShopManager::coinsText)
      .Field("locking", &ShopManager::locking)
      .Field("sparkleObj", &ShopManager::sparkleObj)
      .Field("noCoin", &ShopManager::noCoin)
      .Method("ChangeNext", &ShopManager::ChangeNext)
      .Method("ChangePrevious", &ShopManager::ChangePrevious)
      .Method("UnlockChick", &ShopManager::UnlockChick)
      .Method("ShopAd", &ShopManager::ShopAd)
      .Method("noCoinBtn", &ShopManager::noCoinBtn);
}
HUSHWING_COMPONENT(StarterChick) { type.Field("unlockKey", &StarterChick::unlockKey); }
HUSHWING_COMPONENT(ShopCard) {
  type.Field("shop", &ShopCard::shop)
      .Field("nameText", &ShopCard::nameText)
      .Field("stateText", &ShopCard::stateText)
      .Field("portrait", &ShopCard::portrait)
      .Field("names", &ShopCard::names)
      .Field("colors", &ShopCard::colors);
}
HUSHWING_COMPONENT(_ShopButton) {
  type.Field("ShoptoLoad", &_ShopButton::ShoptoLoad).Method("Shop", &_ShopButton::Shop);
}
HUSHWING_COMPONENT(ChickSelector) { type.Field("chicks", &ChickSelector::chicks); }
// Nothing to register: Awake finds the animator and creates the input itself.
HUSHWING_COMPONENT(_ChickPay) {}
HUSHWING_COMPONENT(Chicksho) {
  type.Field("carModel", &Chicksho::carModel).Method("ChangeNext", &Chicksho::ChangeNext);
}
