// Single-instance components and the game controller bases.
#include <typeinfo>

#include "services/game_controller.h"
#include "services/mono_singleton.h"
#include "services_fixture.h"

using namespace services_test;

namespace singleton_test {

// Counts in a static how often Init runs. The count outlives both component and world, so the
// fixture's SetUp zeroes it; otherwise the expected values of 0 and 1 would depend on which tests
// ran earlier.
class Counted final : public Vantor::MonoSingleton<Counted> {
 public:
  static inline int inits = 0;
  void KeepAcrossScenes() { _dontDestroyOnLoad = true; }

 protected:
  void Init() override { ++inits; }
};

class Controller : public Vantor::GameControllerBase<Controller> {
 public:
  void PauseGame() override {}
  void ResumeGame() override {}
};

// Not added to an object here; it is only asked for while a Controller is registered. The bad_cast
// expected then shows that the registration is shared across GameControllerBase instantiations
// rather than kept per type.
class OtherController : public Vantor::GameControllerBase<OtherController> {
 public:
  void PauseGame() override {}
  void ResumeGame() override {}
};

class SingletonTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    Counted::inits = 0;
  }
  // The type name as the log messages spell it, namespace included. The object that CreateInstance
  // makes carries the bare name "Counted" instead.
  const std::string name = "singleton_test.Counted";
};

TEST_F(SingletonTest, ASecondComponentDestroysItsObjectAndTheFirstStaysRegistered) {
  auto& first = engine::GameObject::Create("First").AddComponent<Counted>();
  engine::GameObject& second = engine::GameObject::Create("Second");
  second.AddComponent<Counted>();
  world().Frame();
  EXPECT_EQ(Counted::Instance(), &first);
  EXPECT_EQ(world().FindGameObject("Second"), nullptr);
  // Only First was initialised; the duplicate goes away without its Init running.
  EXPECT_EQ(Counted::inits, 1);
  EXPECT_TRUE(log->entries().empty());
}

TEST_F(SingletonTest, CreateInstanceMakesOneSurvivingObjectNamedAfterTheType) {
  Counted* created = Counted::CreateInstance(true);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->gameObject().name(), "Counted");
  // A registered instance is handed back silently, unlike the unregistered one in the next test,
  // whose adoption is logged.
  EXPECT_EQ(Counted::CreateInstance(true), created);
  EXPECT_TRUE(log->entries().empty());
  world().SetBuildList({"scenes/none.json"});
  world().LoadScene(0);
  world().Frame();
  EXPECT_EQ(Counted::Instance(), created);
  EXPECT_EQ(Counted::inits, 1);
}

TEST_F(SingletonTest, CreateInstanceAdoptsAnUnregisteredComponentAndSaysSo) {
  engine::GameObject& sleeping = engine::GameObject::Create("Sleeping");
  sleeping.SetActive(false);
  Counted& existing = sleeping.AddComponent<Counted>();  // no Awake while inactive
  EXPECT_FALSE(Counted::HasInstance());
  EXPECT_EQ(Counted::CreateInstance(false), &existing);
  EXPECT_TRUE(
      log->Contains("[MonoSingleton]: You trying to create instance of " + name + ", but it is already existing!"));
  EXPECT_EQ(log->entries().back().context, "Sleeping");
  EXPECT_EQ(Counted::inits, 0);  // adopted, not created: Init does not run again
}

TEST_F(SingletonTest, InstanceSearchesOnlyWhenNothingIsRegistered) {
  EXPECT_EQ(Counted::Instance(), nullptr);
  EXPECT_TRUE(log->Contains("[MonoSingleton] You are trying to get not created instance of " + name));
  // Emptied so that the last check sees only what HasInstance would log. It reports absence
  // silently, where Instance writes a message.
  log->Clear();
  EXPECT_FALSE(Counted::HasInstance());
  EXPECT_TRUE(log->entries().empty());
}

TEST_F(SingletonTest, DestroyedInstanceIsAbsentAtOnceAndQuitClearsTheRegistration) {
  auto& first = engine::GameObject::Create("First").AddComponent<Counted>();
  engine::Destroy(first.gameObject());
  world().Frame();
  EXPECT_FALSE(Counted::HasInstance());

  // Registers a new component after the first is gone, so the false after RaiseQuit comes from
  // quitting and is not left over from the destruction above.
  engine::GameObject::Create("Again").AddComponent<Counted>();
  world().Frame();
  world().RaiseQuit();
  EXPECT_FALSE(Counted::HasInstance());
}

TEST_F(SingletonTest, DontDestroyOnLoadSettingKeepsTheInstanceAcrossScenes) {
  // The setting is read in the creation handler, so set it on an inactive object first.
  engine::GameObject& object = engine::GameObject::Create("Kept");
  object.SetActive(false);
  object.AddComponent<Counted>().KeepAcrossScenes();
  object.SetActive(true);
  world().SetBuildList({"scenes/none.json"});
  world().LoadScene(0);
  world().Frame();
  EXPECT_TRUE(Counted::HasInstance());
}

TEST_F(SingletonTest, GameControllerKeepsTheFirstAndRefusesOthers) {
  auto& first = engine::GameObject::Create("C1").AddComponent<Controller>();
  engine::GameObject::Create("C2").AddComponent<Controller>();
  world().Frame();
  EXPECT_TRUE(log->Contains("You are trying to create more than one instance of GameController"));
  EXPECT_EQ(world().FindGameObject("C2"), nullptr);
  EXPECT_EQ(Controller::Instance(), &first);
  // With a controller of another type registered, the request throws instead of returning null.
  // Null is the answer when no controller exists, as the next test shows.
  EXPECT_THROW(OtherController::Instance(), std::bad_cast);
}

TEST_F(SingletonTest, NoGameControllerGivesNull) { EXPECT_EQ(Controller::Instance(), nullptr); }

}  // namespace singleton_test
