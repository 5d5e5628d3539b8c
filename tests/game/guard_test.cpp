#include <cmath>

#include "engine/core/mathf.h"
#include "fixture.h"
#include "game/gameplay/guard.h"

using namespace engine;
using hushwing::gameplay::Guard;
using hushwing::gameplay::Guard_Static;

namespace {

class GuardTest : public hushwing::testing::WorldTest {
 protected:
  // A guard at `start` whose path holder has one child per point.
  Guard& MakeGuard(std::initializer_list<glm::vec3> points, glm::vec3 start = {0, 0, 0}) {
    GameObject& path = world().CreateGameObject("Path");
    for (glm::vec3 p : points) world().CreateGameObject("Waypoint", &path.transform()).transform().set_position(p);
    GameObject& go = world().CreateGameObject("Guard");
    go.transform().set_position(start);
    Guard& guard = go.AddComponent<Guard>();
    guard.pathHolder = &path;
    return guard;
  }
  // Runs frames until game time reaches `t` (frames are 1/60 s).
  void RunUntil(double t) {
    while (Time::timeAsDouble() + 1e-9 < t) world().Frame();
  }
  static float Yaw(const Guard& g) { return g.transform().eulerAngles().y; }
};

// A = (0,0,0), B = (10,0,0), default settings: out to B facing +x in 2 s, a 0.3 s pause, a 1 s turn
// from yaw 90 to 180, back to A facing -z, a pause, then the turn of exactly 180 degrees to yaw 360,
// which goes the positive way (through 270).
TEST_F(GuardTest, TwoWaypointLoopFollowsTheTimeline) {
  Guard& g = MakeGuard({{0, 0, 0}, {10, 0, 0}});
  Transform& t = g.transform();

  RunUntil(1.0);
  EXPECT_NEAR(t.position().x, 5.0f, 1e-3f);
  EXPECT_NEAR(Yaw(g), 90.0f, 1e-3f);
  EXPECT_TRUE(Vector3::Equal(t.forward(), {1, 0, 0}) || glm::length(t.forward() - glm::vec3(1, 0, 0)) < 1e-5f);

  RunUntil(2.0 + 1.0 / 60.0);  // arrived: within the engine's vector equality of B
  const glm::vec3 b = t.position();
  EXPECT_NEAR(b.x, 10.0f, 1e-5f);
  RunUntil(2.28);  // still pausing
  EXPECT_EQ(t.position(), b);
  EXPECT_NEAR(Yaw(g), 90.0f, 1e-3f);

  RunUntil(2.8);  // half way through the turn
  EXPECT_GT(Yaw(g), 110.0f);
  EXPECT_LT(Yaw(g), 160.0f);
  EXPECT_EQ(t.position(), b);

  RunUntil(3.4);  // turned to 360 - 180, facing -z; walking back sideways
  EXPECT_NEAR(Yaw(g), 180.0f, 0.05f);
  EXPECT_NEAR(t.forward().z, -1.0f, 1e-4f);
  EXPECT_LT(t.position().x, 10.0f);

  RunUntil(5.45);  // 2 s of walking after the turn and the idle frame
  EXPECT_LT(glm::length(t.position()), 1e-5f);

  RunUntil(6.2);  // pause over, about 0.55 s into the 180-degree turn: the positive way round
  EXPECT_GT(Yaw(g), 200.0f);
  EXPECT_LT(Yaw(g), 260.0f);
  RunUntil(7.0);
  EXPECT_GT(Yaw(g), 270.0f);
  EXPECT_LT(Yaw(g), 340.0f);

  RunUntil(8.0);  // yaw 360: facing +z
  EXPECT_NEAR(t.forward().z, 1.0f, 1e-4f);
  EXPECT_GT(t.position().x, 0.0f);  // on the way to B again
  EXPECT_EQ(t.position().z, 0.0f);
}

TEST_F(GuardTest, WaypointsTakeTheGuardsHeight) {
  Guard& g = MakeGuard({{0, 3, 0}, {4, -2, 2}}, {1, 1.5f, 1});
  world().Frame();
  ASSERT_EQ(g.waypoints().size(), 2u);
  EXPECT_EQ(g.waypoints()[0], glm::vec3(0, 1.5f, 0));
  EXPECT_EQ(g.waypoints()[1], glm::vec3(4, 1.5f, 2));
  for (int i = 0; i < 300; ++i) {
    world().Frame();
    ASSERT_EQ(g.transform().position().y, 1.5f);
  }
}

TEST_F(GuardTest, TurnSpeedZeroNeverFinishesTheFirstTurn) {
  Guard& g = MakeGuard({{0, 0, 0}, {1, 0, 0}});
  g.turnSpeed = 0.0f;
  RunUntil(10.0);
  EXPECT_NEAR(g.transform().position().x, 1.0f, 1e-5f);
  EXPECT_NEAR(Yaw(g), 90.0f, 1e-3f);
}

// The fixed speed's last step would overshoot; it ends on the waypoint and the pause starts then.
TEST_F(GuardTest, OvershootingStepEndsOnTheWaypoint) {
  Guard& g = MakeGuard({{0, 0, 0}, {0.2f, 0, 0}});  // 5/60 per frame: three steps, the last one short
  world().RunFrames(3);
  EXPECT_EQ(g.transform().position(), glm::vec3(0.2f, 0, 0));
}

// The patrol starts once, at start: switched off and on again, the guard stands still.
TEST_F(GuardTest, ReactivatedGuardStandsStill) {
  Guard& g = MakeGuard({{0, 0, 0}, {10, 0, 0}});
  world().RunFrames(30);
  g.gameObject().SetActive(false);
  g.gameObject().SetActive(true);
  const glm::vec3 p = g.transform().position();
  EXPECT_GT(p.x, 2.0f);
  world().RunFrames(60);
  EXPECT_EQ(g.transform().position(), p);
}

TEST_F(GuardTest, FewerThanTwoWaypointsStandsStillWithAWarning) {
  for (int n = 0; n < 2; ++n) {
    Guard& g = n == 0 ? MakeGuard({}, {3, 0, 3}) : MakeGuard({{7, 0, 7}}, {3, 0, 3});
    world().RunFrames(30);
    EXPECT_EQ(g.transform().position(), glm::vec3(3, 0, 3));
  }
  Guard& noPath = world().CreateGameObject("Loner").AddComponent<Guard>();
  world().RunFrames(2);
  EXPECT_EQ(noPath.transform().position(), glm::vec3(0));
  EXPECT_EQ(log->Count(LogType::Warning), 3u);
  EXPECT_TRUE(log->Contains("two are needed to patrol"));
}

TEST_F(GuardTest, StaticGuardKeepsItsPlaceAndFacing) {
  GameObject& go = world().CreateGameObject("Static");
  go.transform().set_eulerAngles({0, 30, 0});
  go.AddComponent<Guard_Static>();
  world().RunFrames(120);
  EXPECT_NEAR(go.transform().eulerAngles().y, 30.0f, 1e-3f);
  EXPECT_EQ(go.transform().position(), glm::vec3(0));
}

}  // namespace
