// The shipped side scenes and bonus level as a player meets them: a run may start in any of them
// (a resume or a tester's --scene), and each visit may follow another.
#include "engine/core/content.h"
#include "engine/ui/ui.h"
#include "flow_fixture.h"
#include "game/flow/coins.h"
#include "game/flow/keys.h"
#include "services/storage_module.h"

namespace hushwing::flow {
namespace {

using flow_test::FlowTest;

class SideScenesTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    UseShippedContent();
    world().RunFrames(2);
  }

  // Lookups see active objects only.
  bool Shown(const std::string& path) { return world().FindGameObject(path) != nullptr; }
};

// A run that starts in a scene which changes the wallet must start from the stored wallet, not
// from whatever the process held (nothing, on a fresh start).
TEST_F(SideScenesTest, ARunStartingInTheBonusLevelKeepsTheWallet) {
  engine::PlayerPrefs::SetInt("NumberOfCoins", 500);
  Open("flow_bonus");
  Press("StartPanel/Start");
  HeroTo("BonusCoinA");
  HeroTo("BonusCoinB");
  HeroTo("Exit");
  Press("BonusPanel/Buttons/Collect");
  EXPECT_EQ(Pref("NumberOfCoins"), 500 + 2 * 2 * 5);  // two pickups, doubled at the exit
}

TEST_F(SideScenesTest, ARunStartingInTheChestRoomKeepsTheWallet) {
  engine::PlayerPrefs::SetInt("NumberOfCoins", 500);
  Open("flow_chest_room");
  Press("Room/ChestButtons/Chest0/Open");
  const int won =
      std::stoi(world().FindGameObject("Room/Chests/Chest0/Amount")->GetComponent<engine::Text>()->text);
  EXPECT_GT(won, 0);
  EXPECT_EQ(Pref("NumberOfCoins"), 500 + won);
}

TEST_F(SideScenesTest, BoxRoomBackReturnsOnEveryVisit) {
  const int level = IndexOf("flow_level_b");
  engine::PlayerPrefs::SetInt("SavedScene", level);
  for (int visit = 1; visit <= 3; ++visit) {
    SCOPED_TRACE(visit);
    Open("flow_box_room");
    Press("Ui/Back");
    EXPECT_EQ(ActiveIndex(), level);
  }
  // The box purse is the only thing that outlives the room.
  EXPECT_FALSE(Shown("BoxRoom"));
}

// The bird the hero wears before any purchase is the player's own: the shop shows it owned and
// selected, so the way back to the game is offered even with coins enough to buy it.
TEST_F(SideScenesTest, ShopOpensOnTheWornModelAsOwned) {
  engine::PlayerPrefs::SetInt("NumberOfCoins", 500);
  Open("flow_shop");
  EXPECT_TRUE(Shown("Models/Chick0"));
  EXPECT_FALSE(Shown("Ui/Buy"));
  EXPECT_TRUE(Shown("Ui/Play"));
  Press("Ui/Next");
  Press("Ui/Buy");  // bird 1 costs 200
  Press("Ui/Previous");
  EXPECT_EQ(Pref("SelectedChick"), 0);
  EXPECT_EQ(Pref("NumberOfCoins"), 300);
  EXPECT_FALSE(Shown("Ui/Buy"));
}

// The box room's vault is where level keys are spent: the gold key is bought once and stays bought.
TEST_F(SideScenesTest, BoxRoomVaultSpendsLevelKeysOnce) {
  engine::PlayerPrefs::SetInt("NumberOfMysKeys", 6);
  Open("flow_box_room");
  Press("Ui/Vault/Unlock");
  EXPECT_EQ(Pref("NumberOfMysKeys"), 1);
  EXPECT_EQ(Pref("GoldKeyUnlocked"), 1);
  EXPECT_FALSE(Shown("Ui/Vault/Unlock"));
  Open("flow_box_room");  // a later visit
  EXPECT_FALSE(Shown("Ui/Vault/Unlock"));
  EXPECT_TRUE(Shown("Ui/Vault/Unlocked"));
  EXPECT_EQ(Pref("NumberOfMysKeys"), 1);
}


// A launch that resumes in the shop holds no wallet in memory yet: the coin video adds to the
// saved coins, never stores its amount over them.
TEST_F(SideScenesTest, ARunStartingInTheShopKeepsTheWallet) {
  engine::PlayerPrefs::SetInt("NumberOfCoins", 500);
  CoinManager::numberOfCoins = 0;
  Open("flow_shop");
  Press("Ui/MoreCoins");
  EXPECT_EQ(Pref("NumberOfCoins"), 700);
}

// With a bird on show that the player can afford, PLAY gives way to BUY; the way back stays, and
// it is the one the back key presses.
TEST_F(SideScenesTest, TheShopAlwaysOffersAWayBack) {
  const int level = IndexOf("flow_level_b");
  engine::PlayerPrefs::SetInt("SavedScene", level);
  engine::PlayerPrefs::SetInt("NumberOfCoins", 500);
  Open("flow_shop");
  Press("Ui/Next");  // bird 1 costs 200
  ASSERT_TRUE(Shown("Ui/Buy"));
  EXPECT_FALSE(Shown("Ui/Play"));
  std::vector<std::string> cancels;
  for (engine::GameObject* go : world().objects())
    if (auto* button = go->GetComponent<engine::Button>(); button && button->cancel && button->clickable())
      cancels.push_back(go->name());
  EXPECT_EQ(cancels, std::vector<std::string>{"Back"});
  Press("Ui/Back");
  EXPECT_EQ(ActiveIndex(), level);
}

// Box keys add up over launches: a fresh process holds none in memory, and the room's seven come
// on top of the stored count, not in its place.
TEST_F(SideScenesTest, BoxKeysAddUpAcrossLaunches) {
  engine::PlayerPrefs::SetInt("NumberOfBoxKeys", 14);
  BoxKeysControll::boxkeys = 0;
  Open("flow_box_room");
  EXPECT_EQ(Pref("NumberOfBoxKeys"), 21);
  EXPECT_EQ(BoxKeysControll::boxkeys, 21);
}

// The room shows the keys OPEN spends; a box it cannot pay for says how many more it needs, and
// an opened box says so.
TEST_F(SideScenesTest, BoxRoomSaysWhatABoxCostsAndWhenItOpened) {
  Open("flow_box_room");
  engine::GameObject* list = world().FindGameObject("Ui/Viewport/List");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->transform().childCount(), 3);
  auto label = [&](int row) {
    return list->transform().GetChild(row).GetChild(2).GetChild(0).gameObject().GetComponent<engine::Text>()->text;
  };
  auto press = [&](int row) {
    list->transform().GetChild(row).GetChild(2).gameObject().GetComponent<engine::Button>()->Click();
    world().RunFrames(1);
  };
  auto held = [&] { return world().FindGameObject("Ui/BoxKeys")->GetComponent<engine::Text>()->text; };
  EXPECT_EQ(held(), "5");
  press(2);  // the gold box costs 9
  EXPECT_EQ(label(2), "NEED 4 MORE");
  EXPECT_EQ(held(), "5");
  press(0);  // the red box costs 3
  EXPECT_EQ(label(0), "Opened");
  EXPECT_EQ(held(), "2");
  press(1);
  EXPECT_EQ(label(1), "NEED 3 MORE");
}

// After the last level the player sees what the lap earned, and NEXT LAP starts the campaign over
// from the first level, where a relaunch would start too.
TEST_F(SideScenesTest, TheCampaignEndsWithTheTotalsThenTheNextLap) {
  engine::PlayerPrefs::SetInt("NumberOfCoins", 316);
  engine::PlayerPrefs::SetInt("NumberOfLevel", 10);
  engine::PlayerPrefs::SetInt("NumberOfMysKeys", 8);
  auto text = [&](const std::string& path) { return world().FindGameObject(path)->GetComponent<engine::Text>()->text; };
  Open("flow_campaign_complete");
  EXPECT_EQ(text("Screen/Lap"), "LAP 1 COMPLETE");
  EXPECT_EQ(text("Screen/Totals/Coins/Value"), "316");
  EXPECT_EQ(text("Screen/Totals/Levels/Value"), "10");
  EXPECT_EQ(text("Screen/Totals/Birds/Value"), "1");
  EXPECT_EQ(text("Screen/Totals/Keys/Value"), "8");
  Press("Screen/NextLap");
  EXPECT_EQ(ActiveIndex(), 1);
  EXPECT_EQ(Vantor::StorageModule::GetValue<int>("NewLevelId", 1), 1);
  Open("flow_campaign_complete");
  EXPECT_EQ(text("Screen/Lap"), "LAP 2 COMPLETE");
}

}  // namespace
}  // namespace hushwing::flow
