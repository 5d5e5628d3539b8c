// The shipped build list walked the way a player goes through it: each level won and left by its
// continue button (which names the next level in "NewLevelId"), relaunches in between, and every scene that a
// stored "NewLevelId" can open at start-up must offer a way on.
#include <algorithm>
#include <set>
#include <sstream>

#include "engine/core/content.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "flow_fixture.h"
#include "game/flow/level_flow.h"
#include "services/preloader.h"
#include "services/storage_module.h"

namespace hushwing::flow {
namespace {

using flow_test::FlowTest;

class ShippedBuildListTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    UseShippedContent();
  }

  // The first active, clickable button bound to `method`, anywhere in the scene.
  static engine::Button* ButtonFor(std::string_view method) {
    for (engine::GameObject* go : engine::World::Get().objects()) {
      auto* button = go->GetComponent<engine::Button>();
      if (!button || !button->clickable()) continue;
      for (const engine::PersistentCall& call : button->onClick.calls)
        if (call.method == method) return button;
    }
    return nullptr;
  }
  static engine::GameObject* Exit() {
    for (engine::GameObject* go : engine::World::Get().objects())
      if (go->GetComponent<Sw_Next>() || go->GetComponent<BonusLvl_Exit>() || go->GetComponent<Sw_nextBonus>())
        return go;
    return nullptr;
  }

  // The default "Duck_prices" ends in ";", whose empty piece the shop logs as an error on purpose.
  static bool IsExpected(const std::string& error) {
    return error == "Could not parse \"\" as an integer; the value is skipped";
  }

  // Opens `index` as a start-up would and leaves it as a player would: a level by PLAY, the exit
  // and the victory panel's continue (or collect) button; a side scene by its back button. The
  // build index it opened, or a note of what was missing.
  std::string LeaveScene(int index, int& next) {
    next = -1;
    log->Clear();
    world().OpenScene(index);
    world().RunFrames(2);
    const std::string name = engine::SceneManager::GetActiveScene().name;
    for (const engine::LogEntry& e : log->entries())
      if ((e.type == engine::LogType::Error || e.type == engine::LogType::Exception) && !IsExpected(e.message))
        return name + ": error when opened: " + e.message;
    if (engine::Button* back = ButtonFor("BackToGame")) {
      back->Click();
    } else if (engine::Button* on = ButtonFor("Continue")) {
      on->Click();  // a stop between levels
    } else if (engine::Button* lap = ButtonFor("NextLap")) {
      lap->Click();
    } else {
      engine::Button* start = ButtonFor("StartLvl");
      if (!start) return name + ": no start button and no back button";
      start->Click();
      world().RunFrames(2);
      engine::GameObject* exit = Exit();
      engine::GameObject* hero = world().FindWithTag("Player");
      if (!exit || !hero) return name + ": no exit or no hero";
      hero->transform().set_position(exit->transform().position());
      world().RunSeconds(1.0);
      engine::Button* on = ButtonFor("Next");
      if (!on) on = ButtonFor("bonuscollect");
      if (!on) return name + ": the exit showed no continue or collect button";
      on->Click();
    }
    world().RunFrames(2);
    next = ActiveIndex();
    if (next == index) return name + ": leaving it opened it again";
    if (next < 1) return name + ": left for build index " + std::to_string(next);
    return "";
  }
};

// Continue after continue, with a relaunch after every third scene, for two laps of the list.
TEST_F(ShippedBuildListTest, ContinueAndRelaunchAlwaysLandInAPlayableScene) {
  const int scenes = int(world().buildList().size());
  std::set<std::string> played;
  int index = Vantor::Preloader::MainSceneIndex();
  EXPECT_EQ(index, 1);
  for (int step = 0; step < 2 * scenes; ++step) {
    int next = -1;
    const int storedBefore = Vantor::StorageModule::GetValue<int>("NewLevelId", 1);
    const std::string problem = LeaveScene(index, next);
    ASSERT_EQ(problem, "") << "step " << step << ", build index " << index;
    // A level left for the next names it for a relaunch; a side scene leaves the name alone; a
    // stop on the way (the chest room) names the level it goes on to.
    const int stored = Vantor::StorageModule::GetValue<int>("NewLevelId", 1);
    if (engine::FindObjectOfType<ContinueCampaign>())
      EXPECT_NE(stored, next) << "step " << step;
    else
      EXPECT_TRUE(stored == next || stored == storedBefore) << "step " << step << ": " << stored;
    played.insert(world().buildList()[size_t(index)]);
    index = step % 3 == 2 ? Vantor::Preloader::MainSceneIndex() : next;  // a relaunch resumes at "NewLevelId"
  }
  // Every scene of the shipping list is reached by playing on (the shop and rooms from a level's HUD,
  // which this walk does not press, count once a resume lands in them).
  for (int i = 1; i < scenes; ++i) {
    SCOPED_TRACE(world().buildList()[size_t(i)]);
    int next = -1;
    EXPECT_EQ(LeaveScene(i, next), "");
  }
}

// Whatever "NewLevelId" holds, start-up opens a scene with a way on.
TEST_F(ShippedBuildListTest, EveryStoredLevelIdResumesInAPlayableScene) {
  std::set<int> opened;
  for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 50, 99, 100, 101, 150, 200, 335, -4}) {
    Vantor::StorageModule::SetValue<int>("NewLevelId", id);
    opened.insert(Vantor::Preloader::MainSceneIndex());
  }
  for (int index : opened) {
    SCOPED_TRACE(index);
    ASSERT_GE(index, 1);
    int next = -1;
    EXPECT_EQ(LeaveScene(index, next), "");
  }
}

// In every level the hero waits for PLAY, PLAY's button goes away, and however the player steers,
// walls keep the hero on the ground.
TEST_F(ShippedBuildListTest, EveryLevelWaitsForPlayAndKeepsTheHeroOnTheGround) {
  for (int index = 1; index < int(world().buildList().size()); ++index) {
    world().OpenScene(index);
    world().RunFrames(2);
    engine::Button* start = ButtonFor("StartLvl");
    if (!start) continue;  // a side scene
    SCOPED_TRACE(world().buildList()[size_t(index)]);
    engine::GameObject* hero = world().FindWithTag("Player");
    ASSERT_NE(hero, nullptr);
    const glm::vec3 before = hero->transform().position();
    auto stick = std::make_shared<engine::ScriptedStick>(std::vector<engine::ScriptedStick::Key>{
        {0.0, {0.0f, 1.0f}}, {3.0, {0.0f, 1.0f}}, {8.0, {1.0f, 0.0f}}, {13.0, {0.0f, -1.0f}}, {18.0, {-1.0f, 0.0f}}});
    engine::Gamepad::current().AddSource(stick);
    world().RunSeconds(1.0);
    EXPECT_LT(glm::length(hero->transform().position() - before), 1e-3f) << "moved before PLAY";
    start->Click();
    world().RunFrames(2);
    EXPECT_FALSE(start->gameObject().activeInHierarchy()) << "PLAY still shown";
    float lowest = before.y, farthest = 0.0f;
    for (int f = 0; f < 23 * 60; ++f) {
      world().Frame();
      const glm::vec3 at = hero->transform().position();
      lowest = std::min(lowest, at.y);
      farthest = std::max(farthest, glm::length(at - before));
    }
    engine::Gamepad::current().RemoveSource(stick);
    EXPECT_GT(farthest, 1.0f) << "did not move after PLAY";
    EXPECT_GT(lowest, before.y - 0.5f) << "fell off the ground";
  }
}

// The gameplay test level and the demo are development scenes, not reachable from the game.
TEST_F(ShippedBuildListTest, DevelopmentScenesStayOutOfTheShippingList) {
  for (const std::string& scene : world().buildList())
    EXPECT_TRUE(scene != "scenes/test_level.json" && scene != "scenes/demo.json") << scene;
  EXPECT_EQ(world().buildList().front(), "scenes/startup.json");
}

}  // namespace
}  // namespace hushwing::flow
