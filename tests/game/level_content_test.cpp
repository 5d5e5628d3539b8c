// The gameplay prefabs and the test level, loaded from content and played headless with a
// scripted stick.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/content.h"
#include "engine/input/input.h"
#include "engine/media/animator.h"
#include "engine/media/audio.h"
#include "engine/media/haptics.h"
#include "engine/physics/physics.h"
#include "fixture.h"
#include "game/gameplay/field_of_view_attack.h"
#include "game/gameplay/hazards.h"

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

// Straight ahead from the start: over the electrified floor, onto the teleport pad, out by the
// far pad and on into the stationary guard's view.
TEST_F(LevelContentTest, ScriptedWalkThroughTheTestLevel) {
  const int index = world().BuildIndexOf("test_level");
  ASSERT_GE(index, 0);
  Play({{0.0, {0, 1}}, {6.5, {0, 0}}});
  world().OpenScene(index);
  ASSERT_EQ(log->Count(LogType::Error) + log->Count(LogType::Exception), 0u);

  Animator& hero = AnimatorAt("Hero/Bird/Model");
  Animator& plant = AnimatorAt("Hero/Plant/Model");
  Animator& panel = AnimatorAt("DefeatPanel");
  Transform& bird = At("Hero/Bird").transform();
  const glm::vec3 exit = At("Teleports/PadB/Exit").transform().position();

  std::vector<std::string> events;
  size_t seenHero = 0, seenPlant = 0, seenPanel = 0;
  glm::vec3 last = bird.position();
  double shockAt = -1, teleportAt = -1;
  for (int f = 0; f < 60 * 7; ++f) {
    world().Frame();
    auto note = [&](Animator& a, size_t& seen, const char* who) {
      const auto t = a.triggers();
      for (; seen < t.size(); ++seen) events.push_back(std::string(who) + "." + t[seen]);
    };
    note(hero, seenHero, "hero");
    note(plant, seenPlant, "plant");
    note(panel, seenPanel, "panel");
    if (shockAt < 0 && seenHero > 0) shockAt = Time::time();
    if (glm::length(bird.position() - last) > 2.0f) {
      events.push_back("teleported");
      teleportAt = Time::time();
      EXPECT_LT(glm::length(bird.position() - exit), 2.0f / 60.0f + 1e-4f);  // then one frame's walk
      EXPECT_EQ(At("Hero/Plant").transform().position(), exit);
    }
    last = bird.position();
  }
  ASSERT_GE(events.size(), 8u);
  const std::vector<std::string> start(events.begin(), events.begin() + 8);
  EXPECT_EQ(start, (std::vector<std::string>{"hero.Death", "plant.Death", "panel.Retry", "teleported", "hero.Death",
                                             "plant.Death", "panel.Retry", "hero.Death"}));
  EXPECT_NEAR(shockAt, 1.35, 0.2);    // 2.7 units at 2 per second to the floor's edge
  EXPECT_NEAR(teleportAt, 3.5, 0.2);  // 7 units to the pad's edge
  EXPECT_GT(seenHero, 20u);           // caught: the sequence runs every frame while in view
  EXPECT_EQ(seenPanel, seenHero);
  EXPECT_TRUE(world().FindGameObject("DefeatPanel/Window"));      // the panel's reaction showed it
  EXPECT_EQ(world().FindGameObject("Hud/PlantButton"), nullptr);  // hidden by the kill
  EXPECT_EQ(world().FindGameObject("ShockFloor/Current"), nullptr);
  const auto watcher = AnimatorAt("Watcher/Guard/Model").triggers();
  ASSERT_GE(watcher.size(), 2u);
  EXPECT_EQ(watcher[0], "collOff");
  EXPECT_EQ(watcher[1], "Cele");
  EXPECT_EQ(Audio::headless()->PlayCount("shock"), 1);
  EXPECT_EQ(Audio::headless()->PlayCount("teleport"), 1);
  EXPECT_EQ(Haptics::pulseCount(), 2 + int(seenHero) - 1);           // shock, teleport, each kill frame
  EXPECT_TRUE(AnimatorAt("Patrol/Guard/Model").triggers().empty());  // the patrol never saw the hero
  EXPECT_EQ(log->Count(LogType::Error) + log->Count(LogType::Exception), 0u);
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

}  // namespace
