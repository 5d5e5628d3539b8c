// The character shop, the chest room and the key counters, through the real components.
#include <algorithm>

#include "engine/media/animator.h"
#include "flow_fixture.h"
#include "game/flow/chest_room.h"
#include "game/flow/coins.h"
#include "game/flow/keys.h"
#include "game/flow/shop.h"
#include "services/storage_module.h"

namespace hushwing::flow {
namespace {

using flow_test::FlowTest;
using flow_test::ScriptedAds;

// The label is a child object, so tests read it back through GetComponentInChildren rather than
// from the button's own object.
engine::Button& LabelledButton(engine::GameObject& object) {
  auto& button = object.AddComponent<engine::Button>();
  auto& label = engine::World::Get().CreateGameObject("Label", &object.transform());
  label.AddComponent<engine::Text>();
  return button;
}

// Each test opens a shop with a chosen wallet, moves through the catalogue with ChangeNext and
// ChangePrevious, and checks the stored prefs, the buttons or the models.
class ShopTest : public FlowTest {
 protected:
  // A catalogue of ten birds with the default remote prices.
  ShopManager& OpenShop(int wallet) {
    // The wallet has to be stored before the object is activated below, because the button states
    // and the card text are worked out from it.
    engine::PlayerPrefs::SetInt("NumberOfCoins", wallet);
    auto& object = Make("Shop");
    // Kept inactive while the lists and buttons are filled in, so that activation finds them
    // complete. Activating earlier would start the manager on empty lists and null buttons.
    object.SetActive(false);
    auto& shop = object.AddComponent<ShopManager>();
    for (int i = 0; i < 10; ++i) {
      shop.chickModels.push_back(&Make("Model" + std::to_string(i)));
      // The price of 1000 is a marker: the remote prices run from 100 for the first bird to 700
      // for the last, so a 1000 seen later would mean they were not applied.
      shop.chickz.push_back(ChickBlueprint{"Chick" + std::to_string(i), i, 1000, false});
    }
    shop.buyButton = &LabelledButton(Make("Buy"));
    shop.playButton = &Make("Play").AddComponent<engine::Button>();
    shop.locking = &Make("Lock").AddComponent<engine::Button>();
    shop.noCoin = &Make("NoCoin").AddComponent<engine::Animator>();
    object.SetActive(true);
    return shop;
  }
  // One row of the button table. The defaulted comparison lets a single EXPECT_EQ check all five
  // values together, in the order they are declared here.
  struct Buttons {
    bool buy, buyInteractive, play, locking;
    std::string price;
    friend bool operator==(const Buttons&, const Buttons&) = default;
  };
  // The true argument makes the search include inactive objects. The buy button is hidden after a
  // purchase, and its label must still be found, since the result is dereferenced at once.
  static Buttons Read(ShopManager& shop) {
    return {shop.buyButton->gameObject().activeSelf(), shop.buyButton->interactable,
            shop.playButton->gameObject().activeSelf(), shop.locking->gameObject().activeSelf(),
            shop.buyButton->GetComponentInChildren<engine::Text>(true)->text};
  }
};

// The two wallets sit on either side of the first bird's price: 99 is one coin short, and 100 pays
// for it exactly.
TEST_F(ShopTest, ButtonTableFollowsWalletAndLock) {
  ShopManager& poor = OpenShop(99);
  EXPECT_EQ(poor.chickz[0].price, 100);  // remote prices replace the editor's
  EXPECT_EQ(poor.chickz[9].price, 700);
  EXPECT_EQ(Read(poor), (Buttons{true, false, true, true, "100"}));
  // The frame lets the destruction take effect before the second shop opens, so the first manager
  // does not work alongside it.
  engine::Destroy(poor.gameObject());
  world().Frame();

  // A wallet equal to the price is enough: 100 against 100 makes the buy button pressable, and the
  // purchase then leaves 0. Both the stored pref and the static counter must show that 0.
  ShopManager& shop = OpenShop(100);
  EXPECT_EQ(Read(shop), (Buttons{true, true, false, false, "100"}));
  shop.UnlockChick();
  EXPECT_EQ(Pref("NumberOfCoins"), 0);
  EXPECT_EQ(CoinManager::numberOfCoins, 0);
  EXPECT_EQ(Pref("Chick0"), 1);
  EXPECT_EQ(Read(shop).buy, false);
  EXPECT_EQ(Read(shop).play, true);
}

// With 150 coins the card reaches each wording in turn: 100 is affordable, 200 is 50 short, and
// 250 is 100 short.
TEST_F(ShopTest, CardNamesTheBirdOnShowAndItsState) {
  ShopManager& shop = OpenShop(150);
  auto& card = Make("Card").AddComponent<ShopCard>();
  card.shop = &shop;
  card.nameText = &Make("Name").AddComponent<engine::Text>();
  card.stateText = &Make("State").AddComponent<engine::Text>();
  card.portrait = &Make("Portrait").AddComponent<engine::Image>();
  card.names = {"Sparrow", "Robin"};
  card.colors = {engine::Colors::red, engine::Colors::white};
  // Here browse counts steps from where the previous case stopped, not a catalogue index. Steps of
  // 0, 1 and 1 show birds 0, 1 and 2, so the cases depend on their order.
  struct Case {
    int browse;
    std::string name, state;
  } cases[] = {
      {0, "Sparrow", "100 coins"},                   // affordable
      {1, "Robin", "200 coins - 50 more needed"},    // short of coins
      {1, "Chick2", "250 coins - 100 more needed"},  // no name listed: the catalogue's
  };
  for (const Case& c : cases) {
    for (int i = 0; i < c.browse; ++i) shop.ChangeNext();
    // The card's texts are read only after a frame, which gives it the chance to pick up the bird
    // now on show.
    world().Frame();
    EXPECT_EQ(card.nameText->text, c.name);
    EXPECT_EQ(card.stateText->text, c.state);
  }
  EXPECT_EQ(card.portrait->color, engine::Colors::white);  // the last listed colour stays
  // The cases end on bird 2, so eight more steps make 10, which wraps to bird 0 in a catalogue of
  // ten. Its price of 100 fits the wallet of 150.
  for (int i = 0; i < 8; ++i) shop.ChangeNext();          // round to the first again
  shop.UnlockChick();
  world().Frame();
  EXPECT_EQ(card.stateText->text, "WEARING");  // bought, so worn
  EXPECT_EQ(card.portrait->color, engine::Colors::red);
}

// The shop's coin video pays once per level won, however often the shop is opened in between.
TEST_F(ShopTest, TheCoinVideoComesBackOnlyAfterALevelIsWon) {
  // Each visit builds a new ShopManager with the stored wallet carried over, so a used video
  // cannot be remembered in a field of the previous manager. The button is attached after the shop
  // is activated, and the frame lets the shop set its state before a test reads it.
  auto visit = [this] {
    ShopManager& shop = OpenShop(engine::PlayerPrefs::GetInt("NumberOfCoins", 0));
    shop.btn = &Make("MoreCoins").AddComponent<engine::Button>();
    world().Frame();
    return &shop;
  };
  ShopManager* shop = visit();
  EXPECT_TRUE(shop->btn->interactable);
  shop->ShopAd();
  EXPECT_EQ(Pref("NumberOfCoins"), 200);
  EXPECT_FALSE(shop->btn->interactable);
  shop->ShopAd();  // bound elsewhere, the press still pays nothing
  EXPECT_EQ(Pref("NumberOfCoins"), 200);

  // The level count has not changed since the video was used, so even a newly built shop keeps the
  // button disabled.
  shop = visit();  // back in the shop without playing
  EXPECT_FALSE(shop->btn->interactable);
  // Raising the stored level count is all that this test does to stand for a win. The next video
  // then adds 200 to the 200 already in the wallet.
  engine::PlayerPrefs::SetInt("NumberOfLevel", 1);  // a level won
  shop = visit();
  EXPECT_TRUE(shop->btn->interactable);
  shop->ShopAd();
  EXPECT_EQ(Pref("NumberOfCoins"), 400);
}

TEST_F(ShopTest, BrowsingWrapsAndSelectsOnlyUnlockedModels) {
  // Both prefs are written before the shop opens, so it starts on bird 3 instead of the first.
  // Bird 3 is also the only unlocked one, which is why the selection can never move elsewhere in
  // this test.
  engine::PlayerPrefs::SetInt("Chick3", 1);
  engine::PlayerPrefs::SetInt("SelectedChick", 3);
  ShopManager& shop = OpenShop(0);
  EXPECT_TRUE(shop.chickModels[3]->activeSelf());
  EXPECT_FALSE(shop.chickModels[0]->activeSelf());
  shop.ChangeNext();  // 4 is locked: the selection stays
  EXPECT_EQ(Pref("SelectedChick"), 3);
  // From bird 4, six steps reach 10, which wraps to 0. Going back, one step from 0 gives 9, and
  // six more return to 3.
  for (int i = 0; i < 6; ++i) shop.ChangeNext();
  EXPECT_EQ(shop.currentChickIndex, 0);  // wrapped from the last model
  EXPECT_TRUE(shop.chickModels[0]->activeSelf());
  EXPECT_FALSE(shop.chickModels[9]->activeSelf());
  shop.ChangePrevious();
  EXPECT_EQ(shop.currentChickIndex, 9);
  for (int i = 0; i < 6; ++i) shop.ChangePrevious();
  EXPECT_EQ(shop.currentChickIndex, 3);
  EXPECT_EQ(Pref("SelectedChick"), 3);
}

// The stored purchase count is preset, so two purchases are enough to cross the threshold: 9
// becomes 10 with no event, then 11 with exactly one.
TEST_F(ShopTest, EleventhPurchaseReportsUnlockAllToAttributionOnly) {
  ShopManager& shop = OpenShop(100000);
  // This count lives in the storage module under the bare key, apart from the numbered per-bird
  // flags in PlayerPrefs. It is set after the shop has opened and still counts, so the purchase
  // reads it from storage at that moment.
  Vantor::StorageModule::SetValue<int32_t>("Chick", 9);
  shop.ChangeNext();
  size_t before = EventCount();
  shop.UnlockChick();  // the tenth
  EXPECT_TRUE(Events(before).empty());
  shop.ChangeNext();
  before = EventCount();
  shop.UnlockChick();  // the eleventh
  EXPECT_EQ(Events(before), std::vector<std::string>{"attribution:Unlock_all_skins"});
  EXPECT_EQ(Vantor::StorageModule::GetValue<int32_t>("Chick", 0), 11);

  // Birds 1 and 2 cost 200 and 250, so the wallet is 99550 before the video and 99750 after it.
  shop.ShopAd();  // the coin video lands on top of the reduced wallet
  EXPECT_EQ(Pref("NumberOfCoins"), 100000 - 200 - 250 + 200);
}

// Index 42 is far outside a list of two. The selector must not use it to index the list: it shows
// model 0, hides the other and logs one error.
TEST_F(ShopTest, AStoredSelectionBeyondTheListFallsBackToTheFirstModel) {
  engine::PlayerPrefs::SetInt("SelectedChick", 42);
  auto& object = Make("Hero");
  object.SetActive(false);
  auto& selector = object.AddComponent<ChickSelector>();
  selector.chicks = {&Make("A"), &Make("B")};
  object.SetActive(true);
  EXPECT_EQ(selector.currentChickIndex, 0);
  EXPECT_TRUE(selector.chicks[0]->activeSelf());
  EXPECT_FALSE(selector.chicks[1]->activeSelf());
  EXPECT_EQ(log->Count(engine::LogType::Error), 1u);
}

// ---- Chest room

class ChestRoomTest : public FlowTest {
 protected:
  std::vector<Coin_Gain*> chests;
  Coin_Gain& Chest(int i) {
    auto& chest = Make("Chest" + std::to_string(i)).AddComponent<Coin_Gain>();
    chest.CoinsText = &Make("Amount" + std::to_string(i)).AddComponent<engine::Text>();
    chest.quebox = &Make("Cover" + std::to_string(i));
    chest.btn = &Make("ChestButton" + std::to_string(i)).AddComponent<engine::Button>();
    return chest;
  }
  // The nine chests match the nine default rewards. They are all attached before activation, since
  // the rewards are dealt out then and tests read them without running a frame.
  RewardController& OpenRoom() {
    auto& object = Make("Room");
    object.SetActive(false);
    auto& room = object.AddComponent<RewardController>();
    for (int i = 0; i < 9; ++i) room.coins.push_back(&Chest(i));
    room.bestText = &Make("Best").AddComponent<engine::Text>();
    object.SetActive(true);
    return room;
  }
  // One gold key model priced at 2 level keys, under the unlock flag "GoldKey".
  MysKyeManager& KeyModels() {
    // The object stays inactive until the model, its price, the button and the alert are in place,
    // because the label and the button's state are read straight after activation.
    auto& object = Make("KeyModels");
    object.SetActive(false);
    auto& models = object.AddComponent<MysKyeManager>();
    models.mkeysModels = {&Make("KeyModel")};
    models.mkeys = {MysKeysBlueprint{"GoldKey", 0, 2, false}};
    models.keyButton = &LabelledButton(Make("Unlock"));
    models.alert = &Make("Alert");
    models.alerto = &Make("AlertAnim").AddComponent<engine::Animator>();
    object.SetActive(true);
    return models;
  }
};

TEST_F(ChestRoomTest, DefaultRewardsAreShuffledOverTheChests) {
  // Counted before the room is built, because activating the room is what reports the event and
  // raises the shown counter.
  const size_t before = EventCount();
  RewardController& room = OpenRoom();
  EXPECT_EQ(Events(before), std::vector<std::string>{R"(backend:Times_feature_shown{"Chest_shown_times":"1"})"});
  EXPECT_EQ(Pref("Chest_Shown"), 1);
  std::vector<int> rewards;
  for (auto& chest : room.coins) rewards.push_back(chest->Reward);
  // The sorted copy proves that no reward is lost or doubled, whatever the order. The unsorted
  // list is then compared with the unshuffled order to prove that the chests were mixed.
  std::vector<int> sorted = rewards;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{25, 35, 40, 50, 55, 60, 75, 80, 110}));
  EXPECT_NE(rewards, (std::vector<int>{25, 50, 40, 35, 75, 80, 110, 55, 60}));  // seed 1 does reorder
  EXPECT_EQ(room.bestText->text, "110");

  // The shuffle decides which chest holds 110, so it is found by its reward and not by position.
  // The first dereference goes through the iterator, the second through the stored chest pointer.
  Coin_Gain& best = **std::find_if(room.coins.begin(), room.coins.end(), [](auto& c) { return c->Reward == 110; });
  const size_t opened = EventCount();
  best.EarnCoins();
  EXPECT_EQ(Pref("NumberOfCoins"), 110);
  EXPECT_FALSE(best.btn->interactable);
  EXPECT_FALSE(best.quebox->activeSelf());
  EXPECT_EQ(Events(opened), Pair("Best_reward"));
}

TEST_F(ChestRoomTest, ThreeKeysSpentThenAWatchedVideoRefills) {
  auto& keys = Make("Keys").AddComponent<BoxSystem>();
  keys.GBkeys = 3;
  for (const char* name : {"Key1", "Key2", "Key3"}) keys.GKeys.push_back(&Make(name));
  // The named fields and the list refer to the same three icons, so a change made through either
  // is visible in the checks on the list.
  keys.keyOne = keys.GKeys[0];
  keys.keyTwo = keys.GKeys[1];
  keys.keyThree = keys.GKeys[2];
  keys.coinbutt = &Make("Chests");
  keys.adbutt = &Make("Videos");
  keys.adbutt->SetActive(false);
  keys.deadKeys = &Make("KeyIcons");
  keys.btnSwapeOne = &Make("Video1");
  keys.btnSwapeTwo = &Make("Video2");
  keys.btnSwapeTwo->SetActive(false);

  keys.TakeKeys(1);
  EXPECT_FALSE(keys.GKeys[2]->activeSelf());  // the last icon goes first
  // One key is left after this, so the chests stay open. Only the step from 1 to 0 hides them and
  // the key icons and brings up the videos.
  keys.TakeKeys(1);
  EXPECT_TRUE(keys.coinbutt->activeSelf());
  keys.TakeKeys(1);
  EXPECT_EQ(keys.GBkeys, 0);
  EXPECT_FALSE(keys.coinbutt->activeSelf());
  EXPECT_TRUE(keys.adbutt->activeSelf());
  EXPECT_FALSE(keys.deadKeys->activeSelf());

  const size_t before = EventCount();
  // The scripted ad finishes within this call, so the refill can be checked without running a
  // frame. It undoes the swap made at zero keys and replaces the first video button with the
  // second.
  keys.ChestKeysRv();
  EXPECT_EQ(keys.GBkeys, 3);
  for (auto& icon : keys.GKeys) EXPECT_TRUE(icon->activeSelf());
  EXPECT_TRUE(keys.coinbutt->activeSelf());
  EXPECT_FALSE(keys.adbutt->activeSelf());
  EXPECT_FALSE(keys.btnSwapeOne->activeSelf());
  EXPECT_TRUE(keys.btnSwapeTwo->activeSelf());
  // The order matters in this comparison: the events for the video being shown come before those
  // for the click.
  std::vector<std::string> expected = Pair("Chest_room_rv_shown");
  for (const std::string& e : Pair("Chest_rv_clicked")) expected.push_back(e);
  EXPECT_EQ(Events(before), expected);
  EXPECT_EQ(ScriptedAds::placements, std::vector<std::string>{"Chest_rv_clicked"});
}

// The door's target field starts at 4 and ends at 1, yet scene 4 is the one that opens. The target
// therefore has to be taken before the field is overwritten.
TEST_F(ChestRoomTest, EnteringTheRoomSavesTheLevelAndReports) {
  auto& door = Make("ChestButton").AddComponent<Next_Chest_Scene>();
  door.iLeveltoLoad = 4;
  door.playerOnLevel = 6;
  const size_t before = EventCount();
  door.ChestScene();
  EXPECT_EQ(Pref("SavedScene"), 1);
  EXPECT_EQ(door.iLeveltoLoad, 1);
  std::vector<std::string> expected = Pair("level_started");
  expected.push_back(R"(backend:level_started{"Level_id":"1"})");
  expected.push_back(R"(backend:level_started{"Level_id":"6"})");
  EXPECT_EQ(Events(before), expected);
  // The scene change is checked only after a frame, while the saved level and the events are
  // already in place when ChestScene returns.
  world().Frame();
  EXPECT_EQ(ActiveIndex(), 4);
}

// ---- Keys

TEST_F(ChestRoomTest, KeyModelUnlockSpendsLevelKeys) {
  // Two keys against a price of 2 is the smallest purse that can unlock the model, and it leaves
  // exactly 0.
  engine::PlayerPrefs::SetInt("NumberOfMysKeys", 2);
  MysKyeManager& models = KeyModels();
  EXPECT_TRUE(models.keyButton->interactable);
  EXPECT_EQ(models.keyButton->GetComponentInChildren<engine::Text>(true)->text, "UNLOCK WITH 2");
  EXPECT_EQ(models.alerto->triggers(), std::vector<std::string>{"Alerting"});
  models.UnlockedKeys();
  EXPECT_EQ(Pref("NumberOfMysKeys"), 0);
  EXPECT_EQ(Pref("GoldKey"), 1);
  EXPECT_FALSE(models.keyButton->gameObject().activeSelf());
}

// The unlock flag is stored; a later visit must not offer (and charge for) the same key again.
TEST_F(ChestRoomTest, AKeyModelBoughtBeforeStaysBought) {
  // Seven keys would easily cover the price of 2, so only the stored flag can be what hides the
  // button. A second charge would show up as 5.
  engine::PlayerPrefs::SetInt("NumberOfMysKeys", 7);
  engine::PlayerPrefs::SetInt("GoldKey", 1);
  MysKyeManager& models = KeyModels();
  EXPECT_FALSE(models.keyButton->gameObject().activeSelf());
  models.UnlockedKeys();  // bound to the hidden button only; even so it must not charge twice
  EXPECT_EQ(Pref("NumberOfMysKeys"), 7);
}

// Five keys pay for one box at 3 and leave 2, which is too few for the second. The refusal must
// leave the purse untouched and the button pressable.
TEST_F(ChestRoomTest, BoxListPaysFromThePurse) {
  auto& purse = Make("Purse").AddComponent<BoxRoof>();
  purse.BoxKeys = 5;
  auto& view = Make("Content");
  // This row is the template that the list copies for each item. Its children must be added in
  // this order, picture, price box, button, because the lookup below takes the button as child 2.
  auto& row = world().CreateGameObject("Row", &view.transform());
  world().CreateGameObject("Picture", &row.transform()).AddComponent<engine::Image>();
  auto& priceBox = world().CreateGameObject("PriceBox", &row.transform());
  world().CreateGameObject("Price", &priceBox.transform()).AddComponent<engine::Text>();
  LabelledButton(world().CreateGameObject("Open", &row.transform()));
  auto& object = Make("BoxList");
  object.SetActive(false);
  auto& list = object.AddComponent<Shop>();
  list.ShopScrollView = &view;
  list.ShopItemsList = {{"red", 3, false}, {"blue", 3, false}};
  object.SetActive(true);
  world().Frame();
  // An assertion rather than an expectation, because the lookup below indexes the rows by
  // position. Two items give two rows, and a template left behind would make three and shift them.
  ASSERT_EQ(view.transform().childCount(), 2);  // the template is gone
  auto button = [&](int i) {
    return view.transform().GetChild(i).GetChild(2).gameObject().GetComponent<engine::Button>();
  };
  button(0)->Click();
  EXPECT_EQ(purse.BoxKeys, 2);
  EXPECT_FALSE(button(0)->interactable);
  EXPECT_EQ(button(0)->GetComponentInChildren<engine::Text>(true)->text, "Opened");
  button(1)->Click();
  EXPECT_EQ(purse.BoxKeys, 2);
  EXPECT_TRUE(log->Contains("Not enough Box Keys"));
  EXPECT_TRUE(button(1)->interactable);
}

}  // namespace
}  // namespace hushwing::flow
