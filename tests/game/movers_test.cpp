// Things that move by themselves, per physics step or on a tween.
#include "game/gameplay/movers.h"
#include "engine/physics/physics.h"
#include "fixture.h"

using namespace engine;
using namespace hushwing::gameplay;

namespace {

class MoversTest : public hushwing::testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    clock().set_step(0.02);  // one physics step per frame
  }
};

// The distance is per step, not per second: 0.1 a step at 50 steps a second is 5 units a second.
TEST_F(MoversTest, ObjForwardMovesItsSpeedEveryPhysicsStepAlongItsForward) {
  GameObject& go = world().CreateGameObject("Log");
  go.transform().set_eulerAngles({0, 90, 0});
  go.AddComponent<ObjForward>().speed = 0.1f;
  world().RunFrames(50);
  EXPECT_NEAR(go.transform().position().x, 5.0f, 1e-3f);
  EXPECT_NEAR(go.transform().position().z, 0.0f, 1e-4f);

  clock().set_step(0.01);  // two frames per step now: the same distance per second
  world().RunFrames(100);
  EXPECT_NEAR(go.transform().position().x, 10.0f, 0.11f);
}

TEST_F(MoversTest, BeltCarriesWhatStaysOnItAlongItsForward) {
  GameObject& belt = world().CreateGameObject("Belt");
  belt.transform().set_eulerAngles({0, 90, 0});  // forward is +x
  auto& volume = belt.AddComponent<BoxCollider>();
  volume.isTrigger = true;
  volume.size = {2, 1, 20};  // long along its forward
  belt.AddComponent<BeltMove>().speed = 2.0f;
  GameObject& crate = world().CreateGameObject("Crate");
  crate.transform().set_position({0, 0, -3});  // beside the belt at first
  crate.AddComponent<SphereCollider>().radius = 0.2f;
  crate.AddComponent<Rigidbody>().isKinematic = true;
  Physics::SyncTransforms();
  world().RunFrames(10);
  EXPECT_EQ(crate.transform().position(), glm::vec3(0, 0, -3));

  crate.transform().set_position({0, 0, 0});
  world().Frame();  // enters: the stay notifications start with the next step
  const float x0 = crate.transform().position().x;
  world().RunFrames(25);
  EXPECT_NEAR(crate.transform().position().x - x0, 25 * 2.0f * 0.02f, 0.05f);
  EXPECT_NEAR(crate.transform().position().z, 0.0f, 1e-4f);
}

TEST_F(MoversTest, SwingGoesTo60DegreesAndBackForever) {
  GameObject& beam = world().CreateGameObject("Beam");
  beam.transform().set_localEulerAngles({0, 20, 0});
  world().CreateGameObject("Pivot").AddComponent<EAsignRoto>().Object = &beam;
  auto z = [&] { return Mathf::DeltaAngle(0.0f, beam.transform().localEulerAngles().z); };
  world().RunSeconds(1.5);
  EXPECT_NEAR(z(), 30.0f, 1.0f);  // half way, on a sine ease
  world().RunSeconds(1.5);
  EXPECT_NEAR(z(), 60.0f, 0.5f);
  world().RunSeconds(3.0);
  EXPECT_NEAR(z(), 0.0f, 0.5f);
  world().RunSeconds(3.0);
  EXPECT_NEAR(z(), 60.0f, 0.5f);
  EXPECT_NEAR(beam.transform().localEulerAngles().y, 20.0f, 1e-3f);  // only z turns
}

}  // namespace
