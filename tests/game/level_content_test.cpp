// The gameplay prefabs and the test level, loaded from content and played headless with a
// scripted stick.
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/content.h"
#include "engine/core/field_traits.h"
#include "engine/core/prefs.h"
#include "engine/input/input.h"
#include "engine/media/animator.h"
#include "engine/media/audio.h"
#include "engine/media/haptics.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "fixture.h"
#include "game/flow/hud_effects.h"
#include "game/flow/level_flow.h"
#include "game/flow/reward_videos.h"
#include "game/gameplay/field_of_view_attack.h"
#include "game/gameplay/hazards.h"
#include "game/gameplay/player_movement.h"
#include "game/gameplay/switches.h"

using namespace engine;

namespace {

class LevelContentTest : public hushwing::testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Content::InstallSceneLoader();
  }
  void Play(std::vector<ScriptedStick::Key> keys) {
    Gamepad::current().AddSource(std::make_shared<ScriptedStick>(std::move(keys)));
  }
  // The object at a scene path, active or not.
  static GameObject& At(const std::string& path) {
    const size_t slash = path.find('/');
    GameObject* root = World::Get().FindGameObject(path.substr(0, slash));
    Transform* t = root && slash != std::string::npos ? root->transform().Find(path.substr(slash + 1))
                                                      : (root ? &root->transform() : nullptr);
    if (!t) throw std::runtime_error("no object at " + path);
    return t->gameObject();
  }
  static Animator& AnimatorAt(const std::string& path) {
    Animator* a = At(path).GetComponent<Animator>();
    if (!a) throw std::runtime_error("no animator at " + path);
    return *a;
  }
  // A body with `tag` placed at `at`, for the notifications a hero would cause.
  static GameObject& Body(const char* tag, glm::vec3 at) {
    GameObject& go = World::Get().CreateGameObject(std::string("Body ") + tag);
    go.set_tag(tag);
    go.transform().set_position(at);
    go.AddComponent<SphereCollider>().radius = 0.3f;
    go.AddComponent<Rigidbody>().isKinematic = true;
    return go;
  }
};

// The test level played from `start` with the stick held forward after PLAY: every trigger the
// hero's two animators and the defeat panel get, in order, with "teleported" where the hero jumped.
struct Walk {
  std::vector<std::string> events;
  glm::vec3 end{0.0f};
};

class TestLevelWalk : public LevelContentTest {
 protected:
  void SetUp() override {
    LevelContentTest::SetUp();
    const int index = world().AddToBuildList("scenes/test_level.json");  // kept out of the shipping list
    world().OpenScene(index);
    ASSERT_EQ(log->Count(LogType::Error) + log->Count(LogType::Exception), 0u);
  }
  Walk WalkFrom(glm::vec3 start, double seconds) {
    At("Hero").transform().set_position(start);
    At("StartPanel/Start").GetComponent<Button>()->Click();
    world().Frame();
    Play({{0.0, {0, 1}}});
    Animator& hero = AnimatorAt("Hero/Bird/Model");
    Animator& plant = AnimatorAt("Hero");
    Animator& panel = AnimatorAt("DefeatPanel");
    Transform& bird = At("Hero/Bird").transform();
    Walk walk;
    size_t seen[3] = {hero.triggers().size(), plant.triggers().size(), panel.triggers().size()};
    glm::vec3 last = bird.position();
    for (int f = 0; f < int(seconds * 60); ++f) {
      world().Frame();
      int i = 0;
      for (auto [a, who] : {std::pair{&hero, "hero."}, {&plant, "plant."}, {&panel, "panel."}}) {
        const auto t = a->triggers();
        for (; seen[i] < t.size(); ++seen[i]) walk.events.push_back(who + t[seen[i]]);
        ++i;
      }
      if (glm::length(bird.position() - last) > 2.0f) walk.events.push_back("teleported");
      last = bird.position();
    }
    walk.end = bird.position();
    return walk;
  }
  bool Shown(const char* path) { return At(path).activeInHierarchy(); }
  // The level's exit trigger (a name lookup would also find the teleport pads' exit points).
  static glm::vec3 ExitPosition() {
    for (GameObject* go : World::Get().objects())
      if (go->GetComponent<hushwing::flow::Sw_Next>()) return go->transform().position();
    throw std::runtime_error("no exit in the level");
  }
};

struct Killer {
  const char* name;
  glm::vec3 start;
  std::vector<std::string> events;
};

class CaughtWalk : public TestLevelWalk, public ::testing::WithParamInterface<Killer> {};

// Caught once, the hero stands in its caught pose out of the cone's layers: the kill sequence does
// not repeat, the exit ignores it and only the defeat panel comes up.
TEST_P(CaughtWalk, HeroStopsLeavesTheTargetLayersAndCannotWin) {
  const Killer& c = GetParam();
  const Walk walk = WalkFrom(c.start, 7.0);
  // The cone looks five times a second and runs the kill sequence every frame in between: once the
  // hero has left its layers, the next look ends it.
  std::vector<std::string> firsts;
  for (const std::string& e : walk.events)
    if (std::find(firsts.begin(), firsts.end(), e) == firsts.end()) firsts.push_back(e);
  EXPECT_EQ(firsts, c.events);
  const auto deaths = std::count(walk.events.begin(), walk.events.end(), "hero.Death");
  EXPECT_LE(deaths, 13);
  EXPECT_EQ(std::count(walk.events.begin(), walk.events.end(), "panel.Retry"), deaths);
  GameObject& bird = At("Hero/Bird");
  EXPECT_FALSE(bird.CompareTag("Player"));
  EXPECT_FALSE(bird.GetComponent<hushwing::gameplay::PlayerController>()->enabled());
  const glm::vec3 caughtAt = bird.transform().position();
  world().RunSeconds(1.0);
  EXPECT_LT(glm::length(bird.transform().position() - caughtAt), 1e-4f);  // stands still, stick held
  // Carried into the exit, the caught hero still does not win.
  bird.transform().set_position(ExitPosition());
  world().RunSeconds(0.5);
  EXPECT_TRUE(Shown("DefeatPanel/Buttons"));
  EXPECT_FALSE(Shown("VictoryPanel/Buttons"));
  EXPECT_FALSE(Shown("VictoryPanel/Reward"));
  EXPECT_EQ(PlayerPrefs::GetInt("NumberOfLevel", 0), 0);
  EXPECT_EQ(Haptics::pulseCount(), deaths + (c.events.front() == "teleported" ? 1 : 0));
  EXPECT_EQ(log->Count(LogType::Error) + log->Count(LogType::Exception), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Killers, CaughtWalk,
    ::testing::Values(Killer{"ElectricFloor", {0, 0, -12}, {"hero.Death", "plant.Death", "panel.Retry"}},
                      Killer{
                          "WatchingGuard", {0, 0, -6.5f}, {"teleported", "hero.Death", "plant.Death", "panel.Retry"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TestLevelWalk, TeleportCarriesTheHeroAndItsDisguiseToTheFarPad) {
  const glm::vec3 exit = At("Teleports/PadB/Exit").transform().position();
  const Walk walk = WalkFrom({0, 0, -6.5f}, 1.2);
  EXPECT_EQ(walk.events, std::vector<std::string>{"teleported"});
  EXPECT_LT(glm::length(glm::vec2(walk.end.x - exit.x, walk.end.z - exit.z)), 1.0f);
  EXPECT_EQ(Audio::headless()->PlayCount("teleport"), 1);
  EXPECT_FALSE(At("Hero/Bird/Plant").activeSelf());
}

// The disguise video turns the bird into the plant: the guards' cones pass over it, plant switches
// see it, and the hero still walks and reaches the exit as itself.
TEST_F(TestLevelWalk, DisguiseHidesTheHeroFromConesAndWorksPlantSwitches) {
  GameObject& plantSwitch = world().CreateGameObject("PlantSwitch");
  plantSwitch.transform().set_position({8, 0.5f, 4});
  plantSwitch.AddComponent<BoxCollider>().isTrigger = true;
  Animator& switchAnim = plantSwitch.AddComponent<Animator>();
  plantSwitch.AddComponent<hushwing::gameplay::SwitchPlant>().myAnimationController = &switchAnim;

  At("Hud/PlantButton").GetComponent<hushwing::flow::Ui_PlantAd>()->PlantAd(true);
  const Walk walk = WalkFrom({0, 0, -6.5f}, 7.0);
  EXPECT_EQ(walk.events, std::vector<std::string>{"teleported"});
  EXPECT_EQ(AnimatorAt("Hero").triggers(), std::vector<std::string>{"plantEnable"});
  EXPECT_TRUE(At("Hero/Bird/Plant").activeInHierarchy());
  EXPECT_FALSE(At("Hero/Bird/Models").activeSelf());
  EXPECT_TRUE(AnimatorAt("Watcher/Guard/Model").triggers().empty());
  EXPECT_EQ(switchAnim.triggers(), std::vector<std::string>{"PlantSize"});
  EXPECT_GT(walk.end.z, 12.0f);  // walked on past the guard
  EXPECT_FALSE(Shown("DefeatPanel/Buttons"));
}

// Reaching the exit in disguise, the bird comes back for its victory hop and the plant, which
// plant switches would still see, goes away.
TEST_F(TestLevelWalk, TheDisguisedHeroTurnsBackIntoTheBirdAtTheExit) {
  At("Hud/PlantButton").GetComponent<hushwing::flow::Ui_PlantAd>()->PlantAd(true);
  At("StartPanel/Start").GetComponent<Button>()->Click();
  world().RunFrames(2);
  At("Hero/Bird").transform().set_position(ExitPosition());
  world().RunSeconds(0.5);
  EXPECT_TRUE(Shown("VictoryPanel/Buttons"));
  EXPECT_TRUE(At("Hero/Bird/Models").activeSelf());
  EXPECT_FALSE(At("Hero/Bird/Plant").activeSelf());
}

// The exit removes itself as it is reached, with its audio source: the chime still plays on.
TEST_F(TestLevelWalk, TheExitChimeOutlivesTheExit) {
  Audio::headless()->SetClipLength("exit", 2.0);
  At("StartPanel/Start").GetComponent<Button>()->Click();
  world().RunFrames(2);
  At("Hero/Bird").transform().set_position(ExitPosition());
  world().RunSeconds(1.0);
  ASSERT_TRUE(Shown("VictoryPanel/Buttons"));
  EXPECT_EQ(Audio::headless()->PlayCount("exit"), 1);
  for (const HeadlessAudio::Record& r : Audio::headless()->records())
    EXPECT_FALSE(r.kind == HeadlessAudio::Record::Kind::Stop && r.clip == "exit") << "cut at " << r.time << " s";
}

TEST_F(LevelContentTest, GatePrefabOpensWhenTheLeverSendsTheKeyToTheButton) {
  GameObject& gate = Instantiate(Content::Prefab("prefabs/gate.json"));
  world().Frame();
  const glm::vec3 lever = gate.transform().Find("Lever")->position();
  GameObject& hero = Body("Player", lever + glm::vec3(0, 0.2f, 0));
  world().RunSeconds(1.5);  // the key slides for a second
  EXPECT_FALSE(gate.transform().Find("Door")->gameObject().activeSelf());
  EXPECT_FALSE(gate.transform().Find("Key")->gameObject().activeSelf());
  EXPECT_EQ(AnimatorAt("Gate(Clone)/Button").triggers(), std::vector<std::string>{"Yes"});
  EXPECT_EQ(Audio::headless()->PlayCount("click"), 1);
  EXPECT_NE(world().FindGameObject("Sparkle(Clone)"), nullptr);
  EXPECT_EQ(Haptics::pulseCount(), 0);
  (void)hero;
}

TEST_F(LevelContentTest, CarPrefabRollsIntoTheEnemyAndClearsTheEnd) {
  GameObject& car = Instantiate(Content::Prefab("prefabs/car.json"));
  auto& enemy = world().CreateGameObject("Enemy").AddComponent<Animator>();
  auto* hit = car.transform().Find("HitSpot")->gameObject().GetComponent<hushwing::gameplay::Sw_CarHit>();
  hit->enemyAnim = &enemy;
  hit->enemyobjectAnim = &enemy;
  Ref<GameObject> end = &car.transform().Find("End")->gameObject();
  world().Frame();
  Body("Player", car.transform().Find("StartPad")->position() + glm::vec3(0, 0.2f, 0));
  world().RunSeconds(6.5);  // the hit sets the car rolling again, for another 3 s
  EXPECT_EQ(enemy.triggers(), (std::vector<std::string>{"carHit", "carHit"}));
  EXPECT_EQ(Audio::headless()->PlayCount("crash"), 1);
  EXPECT_FALSE(end);
}

// A level walks its hero with the movement component its start panel switches on; a caught hero
// stops whichever one it is.
struct Mover {
  const char* scene;
  const char* component;
};

class LevelMover : public LevelContentTest, public ::testing::WithParamInterface<Mover> {
 protected:
  static const Component* ComponentNamed(const GameObject& object, std::string_view type) {
    for (const auto& c : object.components())
      if (engine::detail::RegisteredName(*c) == type) return c.get();
    return nullptr;
  }
};

TEST_P(LevelMover, StartsOnPlayAndStopsWhenCaught) {
  const int index = world().BuildIndexOf(GetParam().scene);
  ASSERT_GE(index, 0);
  world().OpenScene(index);
  GameObject& bird = At("Hero/Bird");
  auto running = [&] {
    std::vector<std::string> on;
    for (const auto& c : bird.components()) {
      const auto* b = dynamic_cast<const hushwing::gameplay::HeroMovement*>(c.get());
      if (b && b->enabled()) on.emplace_back(engine::detail::RegisteredName(*b));
    }
    return on;
  };
  EXPECT_TRUE(running().empty());  // nothing walks before PLAY
  At("StartPanel/Start").GetComponent<Button>()->Click();
  world().Frame();
  EXPECT_EQ(running(), std::vector<std::string>{GetParam().component});
  Play({{0.0, {0, 1}}});
  const glm::vec3 before = bird.transform().position();
  world().RunSeconds(0.5);
  EXPECT_GT(glm::length(bird.transform().position() - before), 0.5f);
  AnimatorAt("Hero/Bird/Model").SetTrigger("Death");
  world().Frame();
  EXPECT_TRUE(running().empty());
  const glm::vec3 caughtAt = bird.transform().position();
  world().RunSeconds(0.5);
  EXPECT_LT(glm::length(bird.transform().position() - caughtAt), 1e-4f);
}

// Another attempt, by RETRY or by a watched REVIVE, goes straight back to play: the start panel
// and its PLAY button are for the first attempt only.
TEST_P(LevelMover, RetryAndReviveNeedNoSecondPlay) {
  const int index = world().BuildIndexOf(GetParam().scene);
  ASSERT_GE(index, 0);
  world().OpenScene(index);
  const std::vector<std::function<void()>> again = {
      [&] { At("DefeatPanel/Buttons/Retry").GetComponent<Button>()->Click(); },
      [&] { At("DefeatPanel").GetComponent<hushwing::flow::RVs>()->RerviveRestart(true); }};
  for (size_t i = 0; i < again.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "retry" : "revive");
    At("StartPanel/Start").GetComponent<Button>()->Click();
    world().Frame();
    AnimatorAt("Hero/Bird/Model").SetTrigger("Death");
    AnimatorAt("DefeatPanel").SetTrigger("Retry");
    world().RunSeconds(1.5);
    again[i]();
    world().RunFrames(3);
    EXPECT_FALSE(At("StartPanel/Start").activeSelf());
    EXPECT_FALSE(At("StartPanel/DeadZone").activeSelf());
    const auto* movement = dynamic_cast<const Behaviour*>(ComponentNamed(At("Hero/Bird"), GetParam().component));
    ASSERT_NE(movement, nullptr);
    EXPECT_TRUE(movement->enabled());
    // What else the level binds to PLAY runs too (level 4's countdown).
    if (auto* timer = FindObjectOfType<hushwing::flow::Timers>()) {
      EXPECT_EQ(timer->Duration, 40);
    }
  }
  // A level opened any other way starts behind its panel again.
  world().OpenScene(index);
  EXPECT_TRUE(At("StartPanel/Start").activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Campaign, LevelMover,
                         ::testing::Values(Mover{"level_04_night_patrol", "PlayerController"},
                                           Mover{"level_07_green_disguise", "PlantController"},
                                           Mover{"level_08_portal_booths", "Player_Adv"}),
                         [](const auto& info) { return std::string(info.param.component); });

}  // namespace
