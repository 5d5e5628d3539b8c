// A play-through of the shipped flow content: the first flow level to its exit with a multiplier
// video, the second level, the shop, and the chest room after a third level, driven by a scripted
// stick and button presses.
#include <algorithm>
#include <sstream>

#include "engine/input/input.h"
#include "engine/ui/layout.h"
#include "flow_fixture.h"
#include "game/flow/coins.h"
#include "game/flow/reward_videos.h"
#include "services/storage_module.h"

namespace hushwing::flow {
namespace {

using flow_test::FlowTest;

class FlowScenarioTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    UseShippedContent();
    before = EventCount();
    kLevelA = world().BuildIndexOf("flow_level_a");
    kLevelB = world().BuildIndexOf("flow_level_b");
    kShop = world().BuildIndexOf("flow_shop");
    kChestRoom = world().BuildIndexOf("flow_chest_room");
    world().OpenScene(kLevelA);
    stick = std::make_shared<engine::ScriptedStick>(std::vector<engine::ScriptedStick::Key>{});
  }
  void TearDown() override {
    engine::Gamepad::current().ClearSources();
    FlowTest::TearDown();
  }

  // Holds the stick forward until `done` or the time runs out.
  bool WalkUntil(const std::function<bool()>& done, double seconds) {
    auto forward =
        std::make_shared<engine::ScriptedStick>(std::vector<engine::ScriptedStick::Key>{{0.0, {0.0f, 1.0f}}});
    engine::Gamepad::current().AddSource(forward);
    bool reached = false;
    for (double t = 0; t < seconds && !(reached = done()); t += 1.0 / 60.0) world().Frame();
    engine::Gamepad::current().RemoveSource(forward);
    world().RunFrames(2);
    return reached;
  }
  std::vector<std::string> AttributionEvents(size_t since) const {
    std::vector<std::string> out;
    for (const std::string& e : Events(since))
      if (e.starts_with("attribution:") && e != "attribution:Best_reward") out.push_back(e.substr(12));
    return out;
  }

  int kLevelA = -1, kLevelB = -1, kShop = -1, kChestRoom = -1;
  std::shared_ptr<engine::ScriptedStick> stick;
  size_t before = 0;
};

TEST_F(FlowScenarioTest, TwoLevelsShopAndChestRoom) {
  world().RunFrames(2);
  Press("StartPanel/Start");
  ASSERT_TRUE(WalkUntil([&] { return Pref("NumberOfLevel") == 1; }, 15.0));
  EXPECT_EQ(Pref("UA_level"), 2);
  EXPECT_EQ(Pref("NumberOfMysKeys"), 1);
  const int reward = Pref("LevelCoin");
  EXPECT_TRUE(reward >= 16 && reward < 24);
  EXPECT_EQ(Pref("NumberOfCoins"), 10);  // two pickups of 5
  EXPECT_EQ(world().FindGameObject("VictoryPanel/Buttons/ChestRoom"), nullptr);  // only every third level

  // The multiplier is the one under the pointer at the press.
  auto* bar = world().FindGameObject("VictoryPanel/Buttons/Bar")->GetComponent<MultiplierBar>();
  const int k = bar->Current();
  EXPECT_EQ(world().FindGameObject("VictoryPanel/Buttons/Claim/Label")->GetComponent<engine::Text>()->text,
            "CLAIM x" + std::to_string(k));
  Press("VictoryPanel/Buttons/Claim");
  EXPECT_EQ(ActiveIndex(), kLevelB);
  EXPECT_EQ(Pref("NumberOfCoins"), 10 + k * reward);
  EXPECT_EQ(Pref("SavedScene"), kLevelA);
  EXPECT_EQ(Vantor::StorageModule::GetValue<int>("NewLevelId", 1), kLevelB);  // a relaunch resumes there

  Press("StartPanel/Start");
  Press("Hud/ShopButton");
  ASSERT_EQ(ActiveIndex(), kShop);
  Press("Ui/MoreCoins");
  Press("Ui/Next");
  Press("Ui/Buy");  // bird 1 costs 200
  EXPECT_EQ(Pref("SelectedChick"), 1);
  EXPECT_EQ(Pref("Chick1"), 1);
  const int wallet = 10 + k * reward + 200 - 200;
  EXPECT_EQ(Pref("NumberOfCoins"), wallet);
  Press("Ui/Play");
  ASSERT_EQ(ActiveIndex(), kLevelB);
  EXPECT_EQ(world().FindGameObject("Hud/ChestButton"), nullptr);  // the chest room is a reward, not a button

  EXPECT_EQ(AttributionEvents(before),
            (std::vector<std::string>{"level_started", "Desc_RV", "level_victory", "rv_button_click", "level_started",
                                      "GetMoreCoins_shopRV", "level_started"}));
}

// Every third level's victory offers the chest room on the way to the next level: two keys, the
// key video for more, and CONTINUE goes on to the level after, which a relaunch would open too.
TEST_F(FlowScenarioTest, TheChestRoomIsAStopAfterEveryThirdLevel) {
  const int level3 = world().BuildIndexOf("level_03_live_wires");
  const int level4 = world().BuildIndexOf("level_04_night_patrol");
  world().OpenScene(level3);
  world().RunFrames(2);
  Press("StartPanel/Start");
  engine::GameObject* hero = world().FindWithTag("Player");
  hero->transform().set_position(world().FindGameObject("Exit")->transform().position());
  world().RunSeconds(1.0);
  const int reward = Pref("LevelCoin");
  Press("VictoryPanel/Buttons/ChestRoom");
  ASSERT_EQ(ActiveIndex(), kChestRoom);
  EXPECT_EQ(Pref("NumberOfCoins"), reward);  // the level's reward, as CONTINUE gives it
  EXPECT_EQ(Vantor::StorageModule::GetValue<int>("NewLevelId", 1), level4);

  Press("Room/ChestButtons/Chest0/Open");
  EXPECT_NE(world().FindGameObject("Room/ChestButtons"), nullptr);
  Press("Room/ChestButtons/Chest1/Open");
  EXPECT_EQ(world().FindGameObject("Room/ChestButtons"), nullptr);  // two keys, both spent
  const int twoChests = Pref("NumberOfCoins") - reward;
  EXPECT_GE(twoChests, 25 + 35);
  Press("Room/KeyVideos/Video1");
  Press("Room/ChestButtons/Chest2/Open");
  EXPECT_GT(Pref("NumberOfCoins") - reward, twoChests);
  Press("Room/Continue");
  EXPECT_EQ(ActiveIndex(), level4);
}

// The second level's guard watches a coin off the straight path: going for it ends in the defeat
// panel, and retry opens the level again.
TEST_F(FlowScenarioTest, TheWatchedCoinGetsTheHeroCaught) {
  world().OpenScene(kLevelB);
  world().RunFrames(2);
  Press("StartPanel/Start");
  auto towardsCoin =
      std::make_shared<engine::ScriptedStick>(std::vector<engine::ScriptedStick::Key>{{0.0, {-0.61f, 0.79f}}});
  engine::Gamepad::current().AddSource(towardsCoin);
  bool caught = false;
  for (int f = 0; f < 6 * 60 && !(caught = world().FindGameObject("DefeatPanel/Buttons") != nullptr); ++f)
    world().Frame();
  engine::Gamepad::current().RemoveSource(towardsCoin);
  ASSERT_TRUE(caught);
  EXPECT_EQ(Pref("NumberOfLevel"), 0);  // no exit reached
  Press("DefeatPanel/Buttons/Retry");
  EXPECT_EQ(ActiveIndex(), kLevelB);
  EXPECT_EQ(world().FindGameObject("DefeatPanel/Buttons"), nullptr);
}

// The pot counts up at the top of the screen while the bonus level is played and comes forward onto
// the bonus panel's card once the exit is reached, so the player sees what COLLECT will credit.
TEST_F(FlowScenarioTest, TheBonusPotShowsOnTheBonusPanel) {
  world().OpenScene(world().BuildIndexOf("flow_bonus"));
  world().RunFrames(2);
  Press("StartPanel/Start");
  ASSERT_TRUE(WalkUntil([] { return engine::World::Get().FindGameObject("BonusPanel/Buttons") != nullptr; }, 12.0));
  world().RunSeconds(0.5);
  engine::GameObject* amount = world().FindGameObject("BonusPanel/Pot/Amount");
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->GetComponent<engine::Text>()->text, std::to_string(CoinBonusManager::numberOfBonusCoins));
  EXPECT_GT(CoinBonusManager::numberOfBonusCoins, 0);
  engine::UiLayout layout;
  layout.Build({450.0f, 800.0f});
  const engine::UiElement* pot = layout.Find(world().FindGameObject("BonusPanel/Pot")->id());
  const engine::UiElement* card = layout.Find(world().FindGameObject("BonusPanel/Buttons/Card")->id());
  ASSERT_TRUE(pot && card);
  EXPECT_TRUE(card->rect.Contains(pot->rect.min) && card->rect.Contains(pot->rect.max - glm::vec2(1.0f)));
  // Drawn after the card, so in front of it.
  EXPECT_GT(pot - layout.elements().data(), card - layout.elements().data());
}

// With the keyboard or a gamepad, Enter with nothing focused presses a screen's main button: the
// action a player expects of the screen, never the way out of it.
TEST_F(FlowScenarioTest, EnterPressesEachScreensMainAction) {
  struct Case {
    const char* scene;
    const char* main;
  } cases[] = {
      {"flow_level_a", "StartPanel/Start"},
      {"level_08_portal_booths", "StartPanel/Start"},
      {"flow_bonus", "StartPanel/Start"},
      {"flow_chest_room", "Room/ChestButtons/Chest0/Open"},  // not CONTINUE
      {"flow_shop", "Ui/Play"},
      {"flow_box_room", "Ui/Viewport/List/Row(Clone)/Open"},  // the first box, not BACK
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    world().OpenScene(world().BuildIndexOf(c.scene));
    world().RunFrames(2);
    engine::UiLayout layout;
    layout.Build({720.0f, 1280.0f});
    std::vector<const engine::UiElement*> candidates;
    layout.FocusCandidates(candidates);
    const engine::ObjectId main = engine::MainButton(candidates);
    const engine::GameObject* expected = world().FindGameObject(c.main);
    ASSERT_NE(expected, nullptr);
    const auto* found = dynamic_cast<const engine::GameObject*>(engine::Object::Find(main));
    EXPECT_EQ(main, expected->id()) << "main button: " << (found ? found->name() : "none");
  }
}

}  // namespace
}  // namespace hushwing::flow
