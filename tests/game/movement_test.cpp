// The hero's input wrapper and movement rule, on a real character controller over a floor.
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/content.h"
#include "engine/core/mathf.h"
#include "engine/core/prefs.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "fixture.h"
#include "game/gameplay/player_movement.h"

using namespace engine;
using namespace hushwing::gameplay;

namespace {

// A stick held where the test puts it.
struct HeldStick final : StickSource {
  // Stays in force until the test changes it, so one assignment acts as a stick held over many
  // frames.
  glm::vec2 value{0.0f};
  glm::vec2 Read() override { return value; }
};

class MovementTest : public hushwing::testing::WorldTest {
 protected:
  // The fixture and the gamepad share this one stick, which is why a test can steer by writing to
  // stick->value.
  void SetUp() override {
    WorldTest::SetUp();
    stick = std::make_shared<HeldStick>();
    Gamepad::current().AddSource(stick);
  }

  // A floor whose top is y = 0 and ends at x = `floorEnd`.
  void Floor(float floorEnd = 10.0f) {
    // The box is 20 wide and centred 10 short of floorEnd, so its right edge lands on floorEnd:
    // for 1 the centre is -9 and the floor spans -19 to 1. Being 1 thick and centred at -0.5 puts
    // its top at 0.
    GameObject& floor = world().CreateGameObject("Floor");
    floor.transform().set_position({floorEnd - 10.0f, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {20, 1, 20};
    Physics::SyncTransforms();
  }
  template <typename T = PlayerController>
  T& Hero(glm::vec3 at = {0, 1.1f, 0}) {
    // The CharacterController goes on before the movement component, which reports an error and
    // does not move without one. The default height leaves the hero to settle, so tests run a few
    // frames before measuring.
    GameObject& go = world().CreateGameObject("Hero");
    go.set_tag("Player");
    go.transform().set_position(at);
    go.AddComponent<CharacterController>();
    return go.AddComponent<T>();
  }

  std::shared_ptr<HeldStick> stick;
};

TEST_F(MovementTest, WrapperHoldsTheEmbeddedAsset) {
  Player player;
  const InputActionAsset& asset = player.asset();
  EXPECT_EQ(asset.name(), "Player");
  EXPECT_TRUE(player.controlSchemes().empty());
  ASSERT_EQ(asset.actionMaps().size(), 1u);
  const InputActionMap& map = player.PlayerMain().Get();
  EXPECT_EQ(map.name(), "PlayerMain");
  EXPECT_EQ(map.id(), "84ab6402-8928-46c4-ac6b-671a0c9a628c");
  const InputAction& move = player.PlayerMain().Move();
  EXPECT_EQ(move.name(), "Move");
  EXPECT_EQ(move.type(), InputActionType::Value);
  EXPECT_EQ(move.expectedControlType(), "Vector2");
  EXPECT_EQ(move.id(), "25b92f83-31eb-4c7a-945b-fe717e7ec5aa");
  ASSERT_EQ(map.bindings().size(), 1u);
  const InputBinding& binding = map.bindings()[0];
  EXPECT_EQ(binding.path, "<Gamepad>/leftStick");
  EXPECT_EQ(binding.action, "Move");
  EXPECT_EQ(binding.id, "86011df3-31ac-4ba6-8229-7df8ddff3c33");
  EXPECT_FALSE(binding.isComposite || binding.isPartOfComposite);
  EXPECT_TRUE(player.Contains(move));
  EXPECT_EQ(std::distance(player.begin(), player.end()), 1);

  // The same asset as the content copy that tools read.
  std::ifstream file(Content::PathOf("input/player_actions.json"));
  // Stops here if the content copy cannot be opened, since parsing the empty text would throw
  // instead of failing cleanly.
  ASSERT_TRUE(file);
  std::stringstream text;
  text << file.rdbuf();
  // Comparing parsed values ignores differences in whitespace and key order.
  EXPECT_EQ(nlohmann::json::parse(Player::kAssetJson), nlohmann::json::parse(text.str()));

  // Each wrapper has its own copy.
  Player other;
  EXPECT_NE(&other.asset(), &player.asset());
  // Both copies hold a Move with the same name and id, so Contains has to tell actions apart by
  // identity.
  EXPECT_FALSE(player.Contains(other.PlayerMain().Move()));

  // Disposing makes later access throw, including through the map accessor, rather than hand out a
  // dead asset.
  player.Dispose();
  EXPECT_THROW(player.asset(), std::logic_error);
  EXPECT_THROW(player.PlayerMain().Move(), std::logic_error);
}

struct MoveLog final : Player::IPlayerMainActions {
  std::vector<InputActionPhase> phases;
  void OnMove(const CallbackContext& c) override { phases.push_back(c.phase); }
};

TEST_F(MovementTest, SetCallbacksMovesTheNotificationsToTheNewReceiver) {
  Player player;
  player.Enable();
  MoveLog first, second;
  // A handle onto the player's own map: callbacks set through it are seen on the same Move action.
  auto main = player.PlayerMain();
  main.SetCallbacks(&first);
  stick->value = {1, 0};
  world().Frame();
  // Leaving the centre raises both phases within a single frame.
  EXPECT_EQ(first.phases, (std::vector<InputActionPhase>{InputActionPhase::Started, InputActionPhase::Performed}));

  // The swap happens while the stick is still held, so the Canceled that ends the push belongs to
  // the second receiver and the first stays at two entries.
  main.SetCallbacks(&second);
  stick->value = {0, 0};
  world().Frame();
  EXPECT_EQ(first.phases.size(), 2u);
  EXPECT_EQ(second.phases, std::vector<InputActionPhase>{InputActionPhase::Canceled});
  EXPECT_EQ(main.Move().started.size(), 1u);  // one listener per notification, not two

  // Null removes the current receiver and installs none, so the next push adds nothing to the
  // second log and all three listener lists end empty.
  main.SetCallbacks(nullptr);
  stick->value = {0, 1};
  world().Frame();
  EXPECT_EQ(second.phases.size(), 1u);
  EXPECT_TRUE(main.Move().started.empty() && main.Move().performed.empty() && main.Move().canceled.empty());
}

// One second (60 frames) of a held stick from standing, facing yaw 30.
TEST_F(MovementTest, StickCases) {
  struct Row {
    const char* name;
    glm::vec2 stick;
    glm::vec3 moved;  // after one second
    float yaw;        // facing afterwards
    float speed = 2.0f;
  };
  // Expected movement is stick times speed for one second, so half deflection at speed 2 covers 1
  // unit. The tiny row moves 9e-6 * 100 / 60 = 1.5e-5 per frame; at speed 2 it would be 3e-7,
  // under the controller's floor.
  const std::vector<Row> rows = {
      {"released", {0, 0}, {0, 0, 0}, 30},
      // Fast, so that each frame's step clears the controller's own floor of 1e-6 units per move.
      {"tiny value moves but keeps the facing", {9e-6f, 0}, {9e-6f * 100, 0, 0}, 30, 100.0f},
      {"half deflection, half speed", {0, -0.5f}, {0, 0, -1}, 180},
      {"full diagonal", {0.70710678f, 0.70710678f}, {1.41421356f, 0, 1.41421356f}, 45},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row gets a new world with a fixed 1/60 s clock, which makes 60 frames exactly one
    // second. The stick is then added again and the floor and hero rebuilt.
    World::Reset(std::make_unique<VirtualClock>(1.0 / 60.0));
    Gamepad::current().AddSource(stick);
    Floor();
    PlayerController& hero = Hero();
    hero.transform().set_eulerAngles({0, 30, 0});
    hero.playerSpeed = r.speed;
    // Centred while settling, so that neither the start position nor the yaw of 30 is disturbed
    // before the measurement.
    stick->value = {0, 0};
    world().RunFrames(10);  // settle on the floor
    const glm::vec3 start = hero.transform().position();
    stick->value = r.stick;
    world().RunFrames(60);
    stick->value = {0, 0};
    const glm::vec3 moved = hero.transform().position() - start;
    // The tolerance is a thousandth of the distance but at least 1e-4, which is what applies to
    // the tiny row's 9e-4.
    EXPECT_NEAR(moved.x, r.moved.x, std::max(1e-4f, std::abs(r.moved.x) * 1e-3f));
    EXPECT_NEAR(moved.z, r.moved.z, std::max(1e-4f, std::abs(r.moved.z) * 1e-3f));
    EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
    if (r.stick.x != 0) {
      EXPECT_GT(moved.x, 0.0f);  // even the tiny value moves
    }
    // Compares by the shortest way round, so 359.9995 and 0 would count as close.
    EXPECT_NEAR(Mathf::DeltaAngle(hero.transform().eulerAngles().y, r.yaw), 0.0f, 1e-3f);
    EXPECT_TRUE(hero.groundedPlayer);
    EXPECT_EQ(hero.playerVelocity.y, hero.gravityValue);
  }
}

// On the ground the vertical velocity is reset and set to gravity every frame, never more.
TEST_F(MovementTest, StandingStillNeverAccumulatesDownwardSpeed) {
  Floor();
  PlayerController& hero = Hero();
  world().RunFrames(5);
  const float y = hero.transform().position().y;
  for (int i = 0; i < 600; ++i) {
    world().Frame();
    // Exact equality is intended: any build-up over the ten seconds, however small, would fail.
    ASSERT_EQ(hero.playerVelocity.y, -5.0f) << "frame " << i;
    ASSERT_EQ(hero.playerVelocity.x, 0.0f);
    ASSERT_EQ(hero.playerVelocity.z, 0.0f);
  }
  EXPECT_NEAR(hero.transform().position().y, y, 1e-4f);
}

// The frame the hero leaves the ground ends at gravityValue; n frames later, (n + 1) times it.
TEST_F(MovementTest, WalkingOffALedgeFallsFasterEveryFrame) {
  Floor(1.0f);
  PlayerController& hero = Hero();
  world().RunFrames(5);
  stick->value = {1, 0};
  int lastGrounded = -1;
  std::vector<float> velocities;
  for (int f = 0; f < 120; ++f) {
    world().Frame();
    // Ends up as the last frame that still reported ground, the point from which the fall is
    // counted.
    if (hero.groundedPlayer) lastGrounded = f;
    velocities.push_back(hero.playerVelocity.y);
  }
  ASSERT_GT(lastGrounded, 0);
  // Leaves at least 20 falling frames to check before the 120 run out.
  ASSERT_LT(lastGrounded, 100);
  // With gravityValue at -5 the velocities run -5, -10, -15 and so on. Gravity is added once per
  // frame and not scaled by frame time, so changing the frame rate changes the fall.
  for (int n = 0; lastGrounded + n < 120; ++n)
    ASSERT_EQ(velocities[size_t(lastGrounded + n)], float(n + 1) * hero.gravityValue) << n;
  EXPECT_LT(hero.transform().position().y, -1.0f);
}

TEST_F(MovementTest, DisabledHeroStandsStillWithoutGravityAndItsActionsOff) {
  Floor();
  PlayerController& hero = Hero({0, 3, 0});  // in the air
  // One frame of falling gives the hero a vertical velocity, so the test can tell a kept value
  // from a reset one.
  world().Frame();
  const float vy = hero.playerVelocity.y;
  hero.set_enabled(false);
  EXPECT_FALSE(hero.playerInput->PlayerMain().enabled());
  stick->value = {1, 0};
  const glm::vec3 p = hero.transform().position();
  world().RunFrames(30);
  EXPECT_EQ(hero.transform().position(), p);
  // Disabling freezes the velocity instead of clearing it.
  EXPECT_EQ(hero.playerVelocity.y, vy);
  hero.set_enabled(true);
  EXPECT_TRUE(hero.playerInput->PlayerMain().enabled());
}

TEST_F(MovementTest, PlantControllerShowsTheCountersReadAtCreation) {
  Floor();
  auto text = [&](const char* name) { return &world().CreateGameObject(name).AddComponent<Text>(); };
  {
    // The text fields are assigned after the component exists but before its first frame, which is
    // when they are filled in.
    PlantController& plant = Hero<PlantController>();
    plant.coinText = text("Coins");
    plant.mkeysText = text("Keys");
    world().Frame();
    EXPECT_EQ(plant.coinText->text, "0");
    EXPECT_EQ(plant.mkeysText->text, "0");
  }
  PlayerPrefs::SetInt("NumberOfCoins", 1250);
  PlayerPrefs::SetInt("NumberOfMysKeys", 3);
  // Made after the counters are stored, because they are read at creation. The first hero is still
  // in the world, as the braces above only end its reference, so this one stands 3 units aside.
  PlantController& plant = Hero<PlantController>({3, 1.1f, 0});
  plant.coinText = text("Coins2");
  plant.mkeysText = text("Keys2");
  world().Frame();
  EXPECT_EQ(plant.coinText->text, "1250");
  EXPECT_EQ(plant.mkeysText->text, "3");
  PlayerPrefs::SetInt("NumberOfCoins", 7);  // not read again until a new component is made
  world().Frame();
  EXPECT_EQ(plant.coinText->text, "1250");
}

TEST_F(MovementTest, HeroWithoutACharacterControllerReportsItAndStaysPut) {
  GameObject& go = world().CreateGameObject("Hero");
  go.AddComponent<Player_Adv>();
  stick->value = {1, 0};
  world().RunFrames(10);
  EXPECT_EQ(go.transform().position(), glm::vec3(0));
  EXPECT_TRUE(log->Contains("needs a CharacterController on the same object"));
  // Ten frames ran, yet there is one error: the missing controller is reported once, not every
  // frame.
  EXPECT_EQ(log->Count(LogType::Error), 1u);
}

}  // namespace
