// The play report: the budget rules over a run's scene visits, and how the recorder tells a
// wallet gain's source and an interstitial shown while the hero steers.
#include "app/headless/play_report.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/prefs.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "fixture.h"
#include "game/flow/chest_room.h"
#include "game/flow/level_flow.h"
#include "game/flow/shop.h"
#include "game/gameplay/player_movement.h"

namespace hushwing::app {
namespace {

using engine::PlayerPrefs;

SceneVisit Visit(const char* scene, double seconds, int events, int interstitials = 0, int whileSteering = 0,
                 SceneKind kind = SceneKind::Level) {
  SceneVisit v{scene, kind, true, seconds, events, interstitials, whileSteering};
  return v;
}

TEST(PlayBudgets, HoldEachVisitAndTheWholePlay) {
  struct Case {
    const char* what;
    std::vector<SceneVisit> visits;
    size_t problems;
  };
  const std::vector<Case> cases = {
      {"a quiet run", {Visit("startup", 3, 40, 0, 0, SceneKind::StartUp), Visit("a", 20, 12, 1)}, 0},
      {"60 events in a short visit are allowed", {Visit("a", 5, 60)}, 0},
      {"61 are not", {Visit("a", 59, 61)}, 1},
      {"a second minute started allows 120", {Visit("a", 61, 120)}, 0},
      {"an event timer firing every frame", {Visit("level_08", 15, 903)}, 1},
      {"an interstitial while the hero steers", {Visit("a", 50, 3, 1, 1)}, 1},
      {"two interstitials in one minute of play", {Visit("a", 30, 3, 1), Visit("b", 29, 3, 1)}, 1},
      {"start-up time is not play", {Visit("startup", 40, 4, 0, 0, SceneKind::StartUp), Visit("a", 30, 3, 2)}, 1},
      {"two in two started minutes", {Visit("a", 61, 3, 2)}, 0},
  };
  for (const Case& c : cases) {
    PlayRecord record;
    record.visits = c.visits;
    EXPECT_EQ(BudgetProblems(record).size(), c.problems) << c.what;
  }
}

TEST(PlayBudgets, TheReportNamesTheSceneAndTheOverrun) {
  PlayRecord record;
  record.visits = {Visit("level_08_portal_booths", 80.55, 6075, 2, 2)};
  const std::string report = BudgetsReport(record);
  EXPECT_NE(report.find("budgets: level_08_portal_booths: 80.55 s, 6075 analytics events, 2 interstitials (2 while "
                        "steering)"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("budgets: over: level_08_portal_booths: 6075 analytics events in 80.55 s"), std::string::npos)
      << report;
}

class PlayRecorderTest : public hushwing::testing::WorldTest {
 protected:
  // A scene whose kind its components tell, as the shipped scenes do, in a world of its own.
  template <typename Marker>
  void Open(const char* name) {
    engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
    world().CreateScene(name);
    world().CreateGameObject("Marker").AddComponent<Marker>();
    Frame();
  }
  void Frame() {
    world().Frame();
    recorder.AfterFrame();
  }
  void Gain(int coins, std::vector<std::string> events = {}) {
    PlayerPrefs::SetInt("NumberOfCoins", PlayerPrefs::GetInt("NumberOfCoins", 0) + coins);
    for (const std::string& e : events) tap("attribution", platform::RecordKind::Event, e, {});
    Frame();
  }
  long Coins(CoinSource source) const { return recorder.record().coins[size_t(source)]; }

  PlayRecorder recorder;
  platform::EventsWriter::Tap tap = recorder.Tap();
};

TEST_F(PlayRecorderTest, GainsGoToTheSourceTheirSceneAndEventsName) {
  Frame();  // the wallet as the run found it
  Open<flow::Sw_Next>("level");
  Gain(5);
  Gain(5);
  Gain(19, {"level_victory"});
  Gain(60, {"rv_button_click", "Desc_RV", "level_victory"});
  Gain(200, {"GetMoreCoins_shopRV"});
  // CONTINUE without services: no events, but the reward leaves the level with it.
  PlayerPrefs::SetInt("NumberOfCoins", PlayerPrefs::GetInt("NumberOfCoins", 0) + 21);
  Open<flow::BonusLvl_Exit>("bonus");
  // COLLECT credits the pot and opens the next level in the same frame.
  PlayerPrefs::SetInt("NumberOfCoins", PlayerPrefs::GetInt("NumberOfCoins", 0) + 30);
  Open<flow::Sw_Next>("next level");
  Open<flow::ShopManager>("shop");
  Gain(200, {"GetMoreCoins_shopRV"});
  Gain(-100);
  Open<flow::RewardController>("chests");
  Gain(110, {"Best_reward"});

  EXPECT_EQ(Coins(CoinSource::Pickups), 10);
  EXPECT_EQ(Coins(CoinSource::LevelRewards), 40);
  EXPECT_EQ(Coins(CoinSource::Multipliers), 60);
  EXPECT_EQ(Coins(CoinSource::Videos), 200);
  EXPECT_EQ(Coins(CoinSource::BonusPots), 30);
  EXPECT_EQ(Coins(CoinSource::ShopVideo), 200);
  EXPECT_EQ(Coins(CoinSource::Chests), 110);
  EXPECT_EQ(recorder.record().spent, 100);
  EXPECT_EQ(recorder.record().Earned(), 650);
  const std::string row = EconomyReport(recorder.record(), "run");
  EXPECT_NE(row.find("economy: run play_s pickups/min"), std::string::npos) << row;
}

// An interstitial opens on the ad network's thread; the frame after tells whether the hero was
// steering when it came up.
TEST_F(PlayRecorderTest, AnInterstitialOverASteeringHeroIsCountedApart) {
  world().CreateScene("level");
  engine::GameObject& hero = world().CreateGameObject("Hero");
  hero.AddComponent<engine::CharacterController>();
  hero.AddComponent<gameplay::PlayerController>();
  auto stick = std::make_shared<engine::ScriptedStick>(
      std::vector<engine::ScriptedStick::Key>{{0.0, {0.0f, 1.0f}}, {1.0, {0.0f, 0.0f}}});
  engine::Gamepad::current().AddSource(stick);
  Frame();
  Frame();
  auto opened = [this](const char* format) {
    std::thread sdk([&] { tap("ad_network", platform::RecordKind::Event, "opened", {{"format", format}}); });
    sdk.join();
    Frame();
  };
  opened("interstitial");
  opened("rewarded");
  world().RunSeconds(1.5);  // the stick comes back to rest
  Frame();
  opened("interstitial");
  engine::Gamepad::current().RemoveSource(stick);

  const SceneVisit& visit = recorder.record().visits.back();
  EXPECT_EQ(visit.scene, "level");
  EXPECT_EQ(visit.interstitials, 2);
  EXPECT_EQ(visit.interstitialsWhileSteering, 1);
}

}  // namespace
}  // namespace hushwing::app
