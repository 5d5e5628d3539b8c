// Vision cone, kill zone and wedge sensor against real colliders.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "effects_tape.h"
#include "engine/core/mathf.h"
#include "engine/core/registry.h"
#include "engine/physics/physics.h"
#include "fixture.h"
#include "game/gameplay/ai_sensor.h"
#include "game/gameplay/field_of_view.h"
#include "game/gameplay/field_of_view_attack.h"

using namespace engine;
using namespace hushwing::gameplay;

namespace {

constexpr int kWallLayer = 9, kHeroLayer = 10;

class VisionTest : public hushwing::testing::WorldTest {
 protected:
  GameObject& Wall(glm::vec3 center, glm::vec3 size) {
    GameObject& go = world().CreateGameObject("Wall");
    go.set_layer(kWallLayer);
    go.transform().set_position(center);
    go.AddComponent<BoxCollider>().size = size;
    Physics::SyncTransforms();  // the collider read its size when it was added
    return go;
  }
  GameObject& Hero(glm::vec3 at, const std::string& name = "Hero") {
    GameObject& go = world().CreateGameObject(name);
    go.set_layer(kHeroLayer);
    go.set_tag("Player");
    go.transform().set_position(at);
    go.AddComponent<SphereCollider>().radius = 0.3f;
    Physics::SyncTransforms();
    return go;
  }
  FieldOfView& Cone(float angle, float resolution, int iterations = 4) {
    GameObject& go = world().CreateGameObject("Guard");
    auto& fov = go.AddComponent<FieldOfView>();
    fov.viewRadius = 10.0f;
    fov.viewAngle = angle;
    fov.meshResolution = resolution;
    fov.edgeResolveIterations = iterations;
    fov.edgeDstThreshold = 0.5f;
    fov.obstacleMask = 1 << kWallLayer;
    fov.targetMask = 1 << kHeroLayer;
    fov.viewMeshFilter = &go.AddComponent<MeshFilter>();
    return fov;
  }
  static float YawOf(glm::vec3 local) { return glm::degrees(std::atan2(local.x, local.z)); }
};

TEST_F(VisionTest, OpenConeIsAFanOfEvenlySpacedRays) {
  FieldOfView& fov = Cone(90, 0.5f);
  fov.transform().set_position({1, 0.5f, 2});
  fov.transform().set_eulerAngles({0, 30, 0});
  world().Frame();
  const Mesh& mesh = *fov.viewMesh;
  EXPECT_EQ(mesh.name, "View Mesh");
  EXPECT_EQ(fov.viewMeshFilter->mesh, fov.viewMesh);
  ASSERT_EQ(mesh.vertexCount(), 47);  // 45 steps, 46 rays, plus the origin
  ASSERT_EQ(mesh.triangles().size(), 135u);
  EXPECT_EQ(mesh.vertices()[0], glm::vec3(0));
  for (int k = 0; k < 46; ++k) {
    const glm::vec3 v = mesh.vertices()[size_t(k + 1)];  // local space: the yaw is taken out
    EXPECT_NEAR(YawOf(v), -45.0f + 2.0f * float(k), 1e-3f) << k;
    EXPECT_NEAR(glm::length(v), 10.0f, 1e-4f);
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);
  }
  for (int k = 0; k < 45; ++k) {
    EXPECT_EQ(mesh.triangles()[size_t(k) * 3], 0);
    EXPECT_EQ(mesh.triangles()[size_t(k) * 3 + 1], k + 1);
    EXPECT_EQ(mesh.triangles()[size_t(k) * 3 + 2], k + 2);
  }
}

// Steps are viewAngle x meshResolution rounded half to even; under half a step there is one ray.
TEST_F(VisionTest, StepCountRoundsHalfToEven) {
  struct Row {
    float angle, resolution;
    int vertices;
  };
  for (const Row& r : {Row{5, 0.5f, 4}, Row{7, 0.5f, 6}, Row{90, 1, 92}, Row{0.5f, 0.5f, 2}, Row{-10, 1, 1}}) {
    World::Reset(std::make_unique<VirtualClock>(1.0 / 60.0));
    FieldOfView& fov = Cone(r.angle, r.resolution);
    world().Frame();
    EXPECT_EQ(fov.viewMesh->vertexCount(), r.vertices) << r.angle << " x " << r.resolution;
    EXPECT_EQ(fov.viewMesh->triangles().size(), size_t(std::max(0, r.vertices - 2) * 3));
    for (glm::vec3 v : fov.viewMesh->vertices()) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.z));
  }
}

// A thin wall covers the cone's left part and ends at x = -0.5, between the rays at -7 and -5
// degrees. Four halvings (-6, -6.5, -6.25, -6.125) put one edge point on the wall at -6.25 and one
// at full length at -6.125; with no halvings both points are the zero vector and are dropped.
TEST_F(VisionTest, WallEndingInsideTheConeAddsTwoEdgePoints) {
  for (int iterations : {4, 0}) {
    SCOPED_TRACE(iterations);
    World::Reset(std::make_unique<VirtualClock>(1.0 / 60.0));
    Wall({-5.25f, 0, 4.55f}, {9.5f, 2, 0.1f});  // x from -10 to -0.5, z from 4.5 to 4.6
    FieldOfView& fov = Cone(90, 0.5f, iterations);
    world().Frame();
    const auto& v = fov.viewMesh->vertices();
    if (iterations == 0) {
      EXPECT_EQ(v.size(), 47u);
      continue;
    }
    ASSERT_EQ(v.size(), 49u);
    // Rays at -45 + 2i: i = 19 is -7 degrees (on the wall), then the two edge points, then -5.
    EXPECT_NEAR(YawOf(v[20]), -7.0f, 1e-3f);
    EXPECT_NEAR(v[20].z, 4.5f, 1e-3f);
    EXPECT_NEAR(YawOf(v[21]), -6.25f, 1e-3f);
    EXPECT_NEAR(v[21].x, -0.5f, 1e-3f);  // on the wall's end face
    EXPECT_NEAR(YawOf(v[22]), -6.125f, 1e-3f);
    EXPECT_NEAR(glm::length(v[22]), 10.0f, 1e-3f);
    EXPECT_NEAR(YawOf(v[23]), -5.0f, 1e-3f);
    EXPECT_NEAR(glm::length(v[23]), 10.0f, 1e-3f);
  }
}

// Rays half a turn apart sum to nothing: such a search halves its angle until its rays are
// close enough to bisect. A full turn in two steps, a wall ahead from x = -20 to 3 at z = 5: the
// ray behind misses, the one ahead hits, and the edge between them is searched at -90 (a miss,
// like the first ray), -45 (the wall), -67.5 (short of it) and -56.25 (the wall again).
TEST_F(VisionTest, EdgeBetweenRaysHalfATurnApartHalvesItsAngle) {
  Wall({-8.5f, 0, 5.05f}, {23, 2, 0.1f});
  FieldOfView& fov = Cone(360, 1.0f / 180.0f);
  world().Frame();
  const auto& v = fov.viewMesh->vertices();
  ASSERT_GE(v.size(), 5u);
  EXPECT_NEAR(glm::length(v[1]), 10.0f, 1e-3f);  // straight behind: nothing there
  EXPECT_NEAR(YawOf(v[2]), -67.5f, 1e-3f);
  EXPECT_NEAR(glm::length(v[2]), 10.0f, 1e-3f);
  EXPECT_NEAR(YawOf(v[3]), -56.25f, 1e-3f);
  EXPECT_NEAR(v[3].z, 5.0f, 1e-3f);
  EXPECT_NEAR(v[4].z, 5.0f, 1e-3f);  // straight ahead, on the wall
  for (glm::vec3 p : v) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
}

TEST_F(VisionTest, VisibleTargetsAreRefreshedEveryFifthOfASecond) {
  FieldOfView& fov = Cone(90, 0.5f);
  GameObject& seen = Hero({1, 0, 5}, "Seen");
  Hero({0, 0, -5}, "Behind");
  Hero({-2, 0, 8}, "Hidden");
  Wall({-1.25f, 0, 6}, {1, 2, 0.5f});
  world().RunFrames(12);
  EXPECT_TRUE(fov.visibleTargets.empty());
  world().RunFrames(2);  // the first search, 0.2 s after start
  ASSERT_EQ(fov.visibleTargets.size(), 1u);
  EXPECT_EQ(fov.visibleTargets[0].get(), &seen);

  seen.transform().set_position({20, 0, 0});
  Physics::SyncTransforms();
  world().RunSeconds(0.21);
  EXPECT_TRUE(fov.visibleTargets.empty());
}

TEST_F(VisionTest, DirFromAngleAddsTheYawForLocalAngles) {
  FieldOfView& fov = Cone(90, 0.5f);
  fov.transform().set_eulerAngles({0, 90, 0});
  const glm::vec3 global = fov.DirFromAngle(0, true), local = fov.DirFromAngle(0, false);
  EXPECT_NEAR(global.z, 1.0f, 1e-6f);
  EXPECT_NEAR(local.x, 1.0f, 1e-5f);
  auto& attack = world().CreateGameObject("Attack").AddComponent<Animator>();
  fov.attack = &attack;
  EXPECT_TRUE(CallMethod(fov, "StartAttackingPlayer"));
  EXPECT_EQ(attack.triggers(), std::vector<std::string>{"AttackOn"});
}

class KillZoneTest : public VisionTest {
 protected:
  FieldOFViewAttack& Zone(hushwing::testing::EffectsTape& tape, float angle = 90) {
    GameObject& go = world().CreateGameObject("Guard");
    auto& zone = go.AddComponent<FieldOFViewAttack>();
    zone.radius = 10.0f;
    zone.angle = angle;
    zone.targetMask = 1 << kHeroLayer;
    zone.obstructionMask = 1 << kWallLayer;
    zone.PlayerDeath = tape.Anim("PlayerDeath");
    zone.PlayerDeathPlant = tape.Anim("PlayerDeathPlant");
    zone.plantBtn = tape.Obj("plantBtn");
    zone.BabyMove = tape.Anim("BabyMove");
    zone.CeleBaby = tape.Anim("CeleBaby");
    zone.RetryUi = tape.Anim("RetryUi");
    zone.sound = tape.Sound("gotcha");
    return zone;
  }
};

TEST_F(KillZoneTest, FirstCheckAfterAFifthOfASecondThenTheSequenceEveryFrame) {
  hushwing::testing::EffectsTape tape(true);
  FieldOFViewAttack& zone = Zone(tape);
  Hero({0, 0, 4});
  tape.Start();
  int frames = 0;
  while (!zone.canSeePlayer && frames < 100) {
    world().Frame();
    ++frames;
  }
  // Started in frame 1; the check is in the first frame at least 0.2 s later (0.2f is a hair
  // above 0.2, so on a 1/60 s clock that is the frame after 13/60 s).
  EXPECT_GE(Time::time(), 0.2f + 1.0f / 60.0f - 1e-6f);
  EXPECT_LE(Time::time(), 0.2f + 2.0f / 60.0f + 1e-6f);
  EXPECT_EQ(tape.Sequence(), std::vector<std::string>{});  // the check runs after this frame's updates
  world().Frame();
  const std::vector<std::string> once = {"Death",        "Death",   "off:plantBtn", "haptic",
                                         "sound:gotcha", "collOff", "Cele",         "Retry"};
  EXPECT_EQ(tape.Sequence(), once);
  world().RunFrames(2);
  EXPECT_EQ(Haptics::pulseCount(), 3);
  EXPECT_EQ(zone.PlayerDeath->triggers().size(), 15u);  // one shared animator: three kills of five triggers
}

// The angle test is strictly less than half the opening; the ray goes to the target's origin.
TEST_F(KillZoneTest, SightCases) {
  struct Row {
    const char* name;
    float angle;
    glm::vec3 hero;
    bool lowWall;
    bool seen;
  };
  const std::vector<Row> rows = {
      {"ahead", 90, {0, 0, 4}, false, true},
      {"exactly at the half angle", 180, {4, 0, 0}, false, false},
      {"just inside the half angle", 180, {4, 0, 0.01f}, false, true},
      {"outside the cone", 90, {4, 0, 3}, false, false},
      {"out of range", 90, {0, 0, 12}, false, false},
      {"origin behind a low wall", 90, {0, 0, 4}, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    World::Reset(std::make_unique<VirtualClock>(1.0 / 60.0));
    hushwing::testing::EffectsTape tape(true);
    FieldOFViewAttack& zone = Zone(tape, r.angle);
    GameObject& hero = Hero(r.hero);
    hero.GetComponent<SphereCollider>()->radius = 0.9f;  // pokes out above the low wall
    Physics::SyncTransforms();
    if (r.lowWall) Wall({0, -0.25f, 2}, {4, 0.6f, 0.2f});  // top at 0.05: above the sight line only
    world().RunSeconds(0.25);
    EXPECT_EQ(zone.canSeePlayer, r.seen);
  }
}

TEST_F(KillZoneTest, OnlyTheFirstColliderFoundIsLookedAt) {
  hushwing::testing::EffectsTape tape(true);
  FieldOFViewAttack& zone = Zone(tape);
  GameObject& a = Hero({-1, 0, 5}, "A");
  GameObject& b = Hero({1, 0, 5}, "B");
  std::array<Ref<Collider>, 1> first;
  ASSERT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 10, first, 1 << kHeroLayer), 1);
  GameObject& hidden = first[0]->gameObject();
  const glm::vec3 p = hidden.transform().position();
  Wall({p.x * 0.6f, 0, 3}, {0.5f, 2, 0.2f});  // on the line to the first one only
  ASSERT_TRUE(&hidden == &a || &hidden == &b);
  world().RunSeconds(0.25);
  EXPECT_FALSE(zone.canSeePlayer);
}

class SensorTest : public VisionTest {
 protected:
  AiSensor& Sensor() {
    GameObject& go = world().CreateGameObject("Sensor");
    auto& s = go.AddComponent<AiSensor>();
    s.layers = 1 << kHeroLayer;
    s.occlusionLayers = 1 << kWallLayer;
    return s;
  }
};

TEST_F(SensorTest, WedgeBoundsAreInclusive) {
  AiSensor& s = Sensor();
  s.angle = 90;
  struct Row {
    const char* name;
    glm::vec3 at;
    bool inSight;
  };
  const std::vector<Row> rows = {
      {"ahead", {0, 0.2f, 3}, true},
      {"exactly at the angle", {3, 0, 0}, true},
      {"past the angle", {3, 0, -0.05f}, false},
      {"exactly the height above", {0, 0.5f, 3}, true},
      {"above the wedge", {0, 0.51f, 3}, false},
      {"below the sensor", {0, -0.01f, 3}, false},
      {"straight above", {0, 0.3f, 0}, true},
  };
  for (const Row& r : rows) {
    GameObject& target = world().CreateGameObject(r.name);
    target.transform().set_position(r.at);
    EXPECT_EQ(s.IsInSight(target), r.inSight) << r.name;
  }
  GameObject& behindWall = world().CreateGameObject("behind a wall");
  behindWall.transform().set_position({0, 0, 6});
  Wall({0, 0.25f, 3}, {2, 0.1f, 0.2f});  // crosses the line at half the wedge's height
  EXPECT_FALSE(s.IsInSight(behindWall));
}

TEST_F(SensorTest, ScansAtItsRateIntoAFixedBufferOfFifty) {
  AiSensor& s = Sensor();
  s.scanFreguency = 10;
  for (int i = 0; i < 60; ++i) Hero({float(i % 8) - 4.0f, 0, float(i / 8)});
  world().Frame();  // the first frame scans at once
  EXPECT_FLOAT_EQ(s.scanInterval, 0.1f);
  EXPECT_EQ(s.count, 50);

  World::Reset(std::make_unique<VirtualClock>(1.0 / 60.0));
  AiSensor& t = Sensor();
  t.scanFreguency = 10;
  Hero({0, 0, 2});
  world().Frame();
  EXPECT_EQ(t.count, 1);
  Hero({0, 0, 3}, "Late");
  world().RunFrames(5);  // within the interval: the last count holds
  EXPECT_EQ(t.count, 1);
  world().RunFrames(2);
  EXPECT_EQ(t.count, 2);
}

TEST_F(SensorTest, WedgeMeshHas132VerticesIn44UnsharedTriangles) {
  AiSensor& s = Sensor();
  const auto mesh = s.CreateWedgeMssh();
  ASSERT_EQ(mesh->vertexCount(), 132);
  ASSERT_EQ(mesh->triangles().size(), 132u);
  for (int i = 0; i < 132; ++i) EXPECT_EQ(mesh->triangles()[size_t(i)], i);
  const auto& v = mesh->vertices();
  const float d = s.distance, h = s.hieght, r = glm::radians(s.angle);
  const glm::vec3 bl(-std::sin(r) * d, 0, std::cos(r) * d), tl = bl + glm::vec3(0, h, 0);
  EXPECT_EQ(v[0], glm::vec3(0));
  EXPECT_LT(glm::length(v[1] - bl), 1e-5f);
  EXPECT_LT(glm::length(v[2] - tl), 1e-5f);
  EXPECT_EQ(v[4], glm::vec3(0, h, 0));  // TC
  // Segment 0's far side starts at the left edge; its top triangle starts at TC.
  EXPECT_LT(glm::length(v[12] - bl), 1e-5f);
  EXPECT_EQ(v[18], glm::vec3(0, h, 0));
  EXPECT_EQ(mesh->normals().size(), 132u);
}

}  // namespace
