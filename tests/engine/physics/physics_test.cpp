#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/core/mathf.h"
#include "engine/physics/physics.h"
#include "engine/physics/ray_fan.h"
#include "world_fixture.h"

using namespace engine;

namespace {

// Records the notifications its object receives, as "Enter:Other".
class ContactLog : public Behaviour {
 public:
  std::vector<std::string> events;
  void OnTriggerEnter(Collider& other) override { events.push_back("Enter:" + other.gameObject().name()); }
  void OnTriggerStay(Collider& other) override { events.push_back("Stay:" + other.gameObject().name()); }
  void OnTriggerExit(Collider& other) override { events.push_back("Exit:" + other.gameObject().name()); }
  void OnCollisionEnter(const Collision& c) override { events.push_back("Hit:" + c.gameObject->name()); }
};

constexpr int kFloor = 8, kWall = 9, kZone = 10, kMeshLayer = 11;

class PhysicsTest : public hushwing::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    clock().set_step(0.02);  // one physics step per frame
  }

  template <typename C>
  C& Add(const std::string& name, glm::vec3 pos, int layer = 0, glm::vec3 eulerDegrees = glm::vec3(0.0f)) {
    GameObject& go = world().CreateGameObject(name);
    go.set_layer(layer);
    go.transform().set_position(pos);
    go.transform().set_eulerAngles(eulerDegrees);
    return go.AddComponent<C>();
  }

  // A small world: a floor, a box turned 45 degrees about y, a sphere, a capsule, a trigger
  // volume and a one-sided mesh quad facing -z.
  void BuildFixture() {
    auto& floor = Add<BoxCollider>("Floor", {0, -0.5f, 0}, kFloor);
    floor.size = {20, 1, 20};
    auto& turned = Add<BoxCollider>("Turned", {0, 1, 5}, kWall, {0, 45, 0});
    turned.size = {2, 2, 2};
    auto& ball = Add<SphereCollider>("Ball", {5, 1, 0}, kWall);
    ball.radius = 1.0f;
    auto& pill = Add<CapsuleCollider>("Pill", {-5, 1, 0}, kWall);
    pill.radius = 0.5f;
    pill.height = 3.0f;
    pill.direction = 2;  // lying along z
    auto& zone = Add<BoxCollider>("Zone", {0, 1, -5}, kZone);
    zone.isTrigger = true;
    zone.size = {2, 2, 2};
    auto& quad = Add<MeshCollider>("Quad", {0, 1, 10}, kMeshLayer);
    ASSERT_TRUE(quad.SetMesh({{{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, {0, 1, 2, 0, 2, 3}}));
    Physics::SyncTransforms();
  }
};

struct RayCase {
  const char* what;
  glm::vec3 origin, direction;
  float maxDistance;
  int mask;
  QueryTriggerInteraction triggers;
  const char* expected;  // nullptr: no hit
  float distance;
  glm::vec3 normal;
};

TEST_F(PhysicsTest, RaycastAgainstFixtureWorld) {
  BuildFixture();
  const float diag = std::sqrt(2.0f);
  const float kHalfDiag = diag / 2;
  const auto Q = QueryTriggerInteraction::UseGlobal;
  const int all = kAllLayers;
  const RayCase cases[] = {
      // Yaw 45 puts the box's forward face normal along (1, 0, 1) and a vertical edge on z = 5 - sqrt 2.
      {"turned box, on a face",
       {-6 * kHalfDiag, 1, 5 - 6 * kHalfDiag},
       {1, 0, 1},
       100,
       all,
       Q,
       "Turned",
       5.0f,
       {-kHalfDiag, 0, -kHalfDiag}},
      {"turned box, beside its edge",
       {0.1f, 1, 0},
       {0, 0, 1},
       100,
       all,
       Q,
       "Turned",
       5 - diag + 0.1f,
       {kHalfDiag, 0, -kHalfDiag}},
      {"sphere from the side", {0, 1, 0}, {1, 0, 0}, 100, all, Q, "Ball", 4.0f, {-1, 0, 0}},
      {"capsule body across its axis", {-8, 1, 0}, {1, 0, 0}, 100, all, Q, "Pill", 2.5f, {-1, 0, 0}},
      {"capsule cap along its axis", {-5, 1, -8}, {0, 0, 1}, 100, all, Q, "Pill", 6.5f, {0, 0, -1}},
      {"floor from above", {3, 5, 3}, {0, -1, 0}, 100, all, Q, "Floor", 5.0f, {0, 1, 0}},
      {"too short to reach", {0, 1, 0}, {1, 0, 0}, 3.9f, all, Q, nullptr, 0, {}},
      {"mask leaves the sphere out", {0, 1, 0}, {1, 0, 0}, 100, 1 << kFloor, Q, nullptr, 0, {}},
      {"trigger hit by default", {0, 1, 0}, {0, 0, -1}, 100, all, Q, "Zone", 4.0f, {0, 0, 1}},
      {"trigger ignored on request", {0, 1, 0}, {0, 0, -1}, 100, all, QueryTriggerInteraction::Ignore, nullptr, 0, {}},
      {"mesh front face", {0, 1, 8}, {0, 0, 1}, 100, 1 << kMeshLayer, Q, "Quad", 2.0f, {0, 0, -1}},
      {"mesh back face", {0, 1, 12}, {0, 0, -1}, 100, 1 << kMeshLayer, Q, nullptr, 0, {}},
      {"starting inside a box", {0, 1, 5}, {0, 0, 1}, 100, 1 << kWall, Q, nullptr, 0, {}},
      {"starting inside a sphere", {5, 1, 0}, {1, 0, 0}, 100, 1 << kWall, Q, nullptr, 0, {}},
      {"zero direction", {0, 1, 0}, {0, 0, 0}, 100, all, Q, nullptr, 0, {}},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.what);
    RaycastHit hit;
    const bool got = Physics::Raycast(c.origin, c.direction, hit, c.maxDistance, c.mask, c.triggers);
    if (!c.expected) {
      EXPECT_FALSE(got);
      continue;
    }
    ASSERT_TRUE(got);
    ASSERT_TRUE(hit.collider);
    EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    const glm::vec3 dir = glm::normalize(c.direction);
    EXPECT_NEAR(glm::length(hit.point - (c.origin + dir * c.distance)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(hit.normal - c.normal), 0.0f, 1e-3f);
    EXPECT_EQ(hit.transform(), &hit.collider->transform());
  }
}

TEST_F(PhysicsTest, TriggersFollowTheGlobalSettingUnlessOverridden) {
  BuildFixture();
  Physics::set_queriesHitTriggers(false);
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, -1}));
  EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, -1}, 100, kAllLayers, QueryTriggerInteraction::Collide));
  EXPECT_TRUE(Physics::OverlapSphere({0, 1, -5}, 0.1f).empty());
  World::Reset();  // the setting is process state and starts over with the world
  EXPECT_TRUE(Physics::queriesHitTriggers());
}

TEST_F(PhysicsTest, LinecastStopsAtTheFirstColliderBetweenTheEnds) {
  BuildFixture();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Linecast({-10, 1, 0}, {10, 1, 0}, hit, 1 << kWall));
  EXPECT_EQ(hit.collider->gameObject().name(), "Pill");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  EXPECT_FALSE(Physics::Linecast({0, 1, 0}, {3.9f, 1, 0}, 1 << kWall));  // ends short of the ball
  EXPECT_FALSE(Physics::Linecast({0, 1, 0}, {0, 1, 0}));
}

TEST_F(PhysicsTest, OverlapSphereFindsTouchingColliders) {
  BuildFixture();
  auto names = [](const std::vector<Ref<Collider>>& found) {
    std::vector<std::string> out;
    for (const auto& c : found) out.push_back(c->gameObject().name());
    std::sort(out.begin(), out.end());
    return out;
  };
  using V = std::vector<std::string>;
  // The turned box's corner points at the origin, sqrt(2) short of 5 along z.
  const float corner = 5 - std::sqrt(2.0f);
  EXPECT_EQ(names(Physics::OverlapSphere({0, 1, 0}, corner + 0.01f, 1 << kWall)), V{"Turned"});
  EXPECT_EQ(names(Physics::OverlapSphere({0, 1, 0}, corner - 0.01f, 1 << kWall)), V{});
  EXPECT_EQ(names(Physics::OverlapSphere({0, 1, 0}, 4.01f)), (V{"Ball", "Floor", "Turned", "Zone"}));
  EXPECT_EQ(names(Physics::OverlapSphere({0, 1, 0}, 4.01f, kAllLayers, QueryTriggerInteraction::Ignore)),
            (V{"Ball", "Floor", "Turned"}));
  EXPECT_EQ(names(Physics::OverlapSphere({0, 1, 0}, 4.51f, 1 << kWall)), (V{"Ball", "Pill", "Turned"}));
  EXPECT_EQ(names(Physics::OverlapSphere({0, 1, 10.5f}, 0.6f)), V{"Quad"});  // meshes too, either side
  EXPECT_EQ(names(Physics::OverlapSphere({0, 1, 0}, -1.0f)), V{});

  // The buffer form keeps what fits and says how many it stored.
  std::array<Ref<Collider>, 3> buffer;
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 1, 0}, 4.01f, buffer), 3);
  for (const auto& c : buffer) EXPECT_TRUE(c);
  std::array<Ref<Collider>, 8> roomy;
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 1, 0}, 4.01f, roomy), 4);
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 1, 0}, 4.01f, std::span<Ref<Collider>>()), 0);
}

TEST_F(PhysicsTest, CollidersFollowTheirObjectsAtEachStep) {
  BuildFixture();
  ASSERT_NE(world().FindGameObject("Ball"), nullptr);
  GameObject& ball = *world().FindGameObject("Ball");
  ball.transform().set_position({7, 1, 0});
  EXPECT_EQ(Physics::OverlapSphere({5, 1, 0}, 0.1f, 1 << kWall).size(), 1u);  // not seen before a step
  world().Frame();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, hit, 100, 1 << kWall));
  EXPECT_NEAR(hit.distance, 6.0f, 1e-4f);

  // Settings too: a bigger sphere, then a scaled parent.
  ball.GetComponent<SphereCollider>()->radius = 2.0f;
  Physics::SyncTransforms();
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, hit, 100, 1 << kWall));
  EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
  ball.transform().set_localScale({0.5f, 0.5f, 0.5f});
  Physics::SyncTransforms();
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, hit, 100, 1 << kWall));
  EXPECT_NEAR(hit.distance, 6.0f, 1e-4f);

  // Disabled, deactivated and destroyed colliders are gone from queries at once.
  ball.GetComponent<SphereCollider>()->set_enabled(false);
  EXPECT_TRUE(Physics::OverlapSphere({7, 1, 0}, 0.1f).empty());
  ball.GetComponent<SphereCollider>()->set_enabled(true);
  EXPECT_EQ(Physics::OverlapSphere({7, 1, 0}, 0.1f).size(), 1u);
  ball.SetActive(false);
  EXPECT_TRUE(Physics::OverlapSphere({7, 1, 0}, 0.1f).empty());
  ball.SetActive(true);
  Destroy(ball);
  world().Frame();
  EXPECT_TRUE(Physics::OverlapSphere({7, 1, 0}, 0.1f).empty());
}

TEST_F(PhysicsTest, LayerNamesAndMasks) {
  LayerMask::ResetLayerNames();
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::NameToLayer("Obstacle"), -1);
  EXPECT_TRUE(LayerMask::SetLayerName(8, "Obstacle"));
  EXPECT_TRUE(LayerMask::SetLayerName(31, "Hero"));
  EXPECT_FALSE(LayerMask::SetLayerName(9, "Obstacle"));  // names are unique
  EXPECT_FALSE(LayerMask::SetLayerName(32, "Nowhere"));
  EXPECT_EQ(LayerMask::LayerToName(8), "Obstacle");
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  EXPECT_EQ(LayerMask::GetMask({"Obstacle", "Hero", "Missing"}), int((1u << 8) | (1u << 31)));

  // Layer 31 is a mask's sign bit: it still filters like any other.
  Add<SphereCollider>("Top", {0, 0, 3}, 31);
  Physics::SyncTransforms();
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10, LayerMask::GetMask({"Hero"})));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10, LayerMask::GetMask({"Obstacle"})));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10, kIgnoreRaycastLayer));
  LayerMask::ResetLayerNames();
}

TEST_F(PhysicsTest, MeshRejectsBadTriangles) {
  auto& quad = Add<MeshCollider>("Quad", {0, 0, 0});
  EXPECT_FALSE(quad.SetMesh({{{0, 0, 0}, {1, 0, 0}}, {0, 1, 2}}));
  EXPECT_FALSE(quad.SetMesh({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1}}));
  EXPECT_TRUE(log->Contains("MeshCollider.SetMesh"));
  EXPECT_TRUE(quad.mesh.triangles.empty());
}

// Notifications: the sequence both objects see, for a rigidbody moved by setting its position.
TEST_F(PhysicsTest, TriggerEnterStayExitForAMovedRigidbody) {
  auto& zone = Add<BoxCollider>("Zone", {0, 0, 0});
  zone.isTrigger = true;
  auto& zoneLog = zone.gameObject().AddComponent<ContactLog>();
  auto& mover = Add<SphereCollider>("Mover", {-3, 0, 0});
  mover.radius = 0.25f;
  mover.gameObject().AddComponent<Rigidbody>().isKinematic = true;
  auto& moverLog = mover.gameObject().AddComponent<ContactLog>();

  const float xs[] = {-3, 0, 0.2f, 3, 3};
  for (float x : xs) {
    mover.transform().set_position({x, 0, 0});
    world().Frame();
  }
  using V = std::vector<std::string>;
  EXPECT_EQ(zoneLog.events, (V{"Enter:Mover", "Stay:Mover", "Exit:Mover"}));
  EXPECT_EQ(moverLog.events, (V{"Enter:Zone", "Stay:Zone", "Exit:Zone"}));
}

TEST_F(PhysicsTest, NotificationsNeedARigidbodyOrController) {
  auto& zone = Add<BoxCollider>("Zone", {0, 0, 0});
  zone.isTrigger = true;
  auto& zoneLog = zone.gameObject().AddComponent<ContactLog>();
  auto& plain = Add<SphereCollider>("Plain", {0, 0, 0});
  auto& wall = Add<BoxCollider>("Wall", {3, 0, 0});
  auto& wallLog = wall.gameObject().AddComponent<ContactLog>();
  world().RunFrames(3);
  EXPECT_TRUE(zoneLog.events.empty());

  // A rigidbody on the sphere makes it a mover: it enters the zone and bumps into the wall.
  plain.gameObject().AddComponent<Rigidbody>();
  world().Frame();
  plain.transform().set_position({2.5f, 0, 0});
  world().Frame();
  world().Frame();
  EXPECT_EQ(zoneLog.events, (std::vector<std::string>{"Enter:Plain", "Exit:Plain"}));
  EXPECT_EQ(wallLog.events, std::vector<std::string>{"Hit:Plain"});  // once, not every step
}

TEST_F(PhysicsTest, HandlersMayDeactivateTheOtherSide) {
  auto& zone = Add<BoxCollider>("Zone", {0, 0, 0});
  zone.isTrigger = true;
  struct Killer : Behaviour {
    void OnTriggerEnter(Collider& other) override { other.gameObject().SetActive(false); }
  };
  zone.gameObject().AddComponent<Killer>();
  auto& a = Add<SphereCollider>("A", {0, 0, 0});
  a.gameObject().AddComponent<Rigidbody>();
  auto& aLog = a.gameObject().AddComponent<ContactLog>();
  world().Frame();
  world().Frame();
  EXPECT_FALSE(a.gameObject().activeSelf());
  EXPECT_TRUE(aLog.events.empty());  // its side of the enter never came: it was switched off first
  a.gameObject().SetActive(true);    // back in the zone: a fresh enter
  world().Frame();
  EXPECT_FALSE(a.gameObject().activeSelf());
}

// Random rays over the fixture and a field of turned boxes, for comparing two ways of answering.
struct RayProbe {
  glm::vec3 origin, direction;
  float maxDistance;
  int mask;
  QueryTriggerInteraction triggers;
};

struct RayAnswer {
  bool hit = false;
  const Collider* collider = nullptr;
  float distance = 0.0f;
  glm::vec3 normal{0.0f};
};

std::vector<RayProbe> RandomProbes(int count) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const int masks[] = {kAllLayers, 1 << kWall, (1 << kWall) | (1 << kZone), 1 << kMeshLayer};
  std::vector<RayProbe> out;
  for (int i = 0; i < count; ++i) {
    const glm::vec3 o(12 * u(rng), 1.5f + 1.5f * u(rng), 12 * u(rng));
    // Half of them level, as a cone casts them.
    const glm::vec3 d(u(rng), i % 2 ? 0.0f : u(rng), u(rng));
    out.push_back({o, d, 15 + 14 * u(rng), masks[i % 4],
                   i % 3 ? QueryTriggerInteraction::UseGlobal : QueryTriggerInteraction::Ignore});
  }
  return out;
}

RayAnswer Cast(const RayProbe& p) {
  RaycastHit hit;
  RayAnswer a;
  a.hit = Physics::Raycast(p.origin, p.direction, hit, p.maxDistance, p.mask, p.triggers);
  if (a.hit) a.collider = hit.collider.get(), a.distance = hit.distance, a.normal = hit.normal;
  return a;
}

void ExpectSame(const RayAnswer& got, const RayAnswer& want, size_t i) {
  ASSERT_EQ(got.hit, want.hit) << "ray " << i;
  if (!want.hit) return;
  EXPECT_EQ(got.collider, want.collider) << "ray " << i;
  EXPECT_EQ(got.distance, want.distance) << "ray " << i;
  EXPECT_EQ(got.normal, want.normal) << "ray " << i;
}

class RayIndexTest : public PhysicsTest {
 protected:
  void BuildField() {
    BuildFixture();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 60; ++i) {
      auto& box = Add<BoxCollider>("Field" + std::to_string(i), {11 * u(rng), 1 + u(rng), 11 * u(rng)}, kWall,
                                   {0, 180 * u(rng), 0});
      box.size = {1 + u(rng), 1.5f, 1 + u(rng)};
    }
    Physics::SyncTransforms();
  }
};

TEST_F(RayIndexTest, StillCollidersAnswerAlikeOnceTheySettle) {
  BuildField();
  std::vector<RayProbe> probes = RandomProbes(4000);
  // The index walks a grid seen from above: rays from far outside it, straight up and down, and
  // along its axes, where a ray runs on a line of cells or stays in one.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int i = 0; i < 600; ++i) {
    const glm::vec3 far(40 * u(rng), 1 + u(rng), 40 * u(rng));
    const glm::vec3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}};
    probes.push_back({far, -far + glm::vec3(3 * u(rng), 0, 3 * u(rng)), 80.0f, kAllLayers, QueryTriggerInteraction::UseGlobal});
    probes.push_back({glm::vec3(12 * u(rng), 1, 12 * u(rng)), axes[i % 6], 30.0f, 1 << kWall,
                      QueryTriggerInteraction::UseGlobal});
  }
  std::vector<RayAnswer> fresh;  // every collider new: tested one by one
  for (const RayProbe& p : probes) fresh.push_back(Cast(p));
  world().RunFrames(60);  // still long enough to be indexed
  long hits = 0;
  for (size_t i = 0; i < probes.size(); ++i) {
    ExpectSame(Cast(probes[i]), fresh[i], i);
    hits += fresh[i].hit;
  }
  EXPECT_GT(hits, 600);
}

// A body far away stretches the grid the index lays over the bodies: fewer, larger cells, the
// same answers.
TEST_F(RayIndexTest, AFarBodyStretchesTheGridButChangesNoAnswer) {
  BuildField();
  for (const float far : {1e6f, 1e12f})
    Add<BoxCollider>("Far" + std::to_string(int(std::log10(far))), {far, 1, -far}, kWall, {0, 0, 0});
  Physics::SyncTransforms();
  const std::vector<RayProbe> probes = RandomProbes(600);
  std::vector<RayAnswer> fresh;
  for (const RayProbe& p : probes) fresh.push_back(Cast(p));
  world().RunFrames(60);
  for (size_t i = 0; i < probes.size(); ++i) ExpectSame(Cast(probes[i]), fresh[i], i);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1e6f - 10, 1, -1e6f}, {1, 0, 0}, hit, 100, 1 << kWall));
  EXPECT_EQ(hit.collider->gameObject().name(), "Far6");
}

// Overlap queries find the same colliders whether the still ones are loose (Bullet's tree) or in
// the ray index (its branches off the mask skipped), with a mover among them.
TEST_F(RayIndexTest, OverlapsFindTheSameCollidersOnceTheySettle) {
  BuildField();
  auto& mover = Add<SphereCollider>("Mover", {2, 1, 2}, kWall);
  mover.gameObject().AddComponent<Rigidbody>();
  Physics::SyncTransforms();
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  struct Probe {
    glm::vec3 center;
    float radius;
    int mask;
    QueryTriggerInteraction triggers;
  };
  const int masks[] = {kAllLayers, 1 << kWall, 1 << kZone, (1 << kWall) | (1 << kZone), 1 << kMeshLayer};
  std::vector<Probe> probes;
  for (int i = 0; i < 600; ++i)
    probes.push_back({{12 * u(rng), 1 + 2 * u(rng), 12 * u(rng)}, 0.5f + 3.0f * (u(rng) + 1.0f), masks[i % 5],
                      i % 3 ? QueryTriggerInteraction::UseGlobal : QueryTriggerInteraction::Ignore});
  auto found = [](const Probe& p) {
    std::vector<std::string> names;
    for (const Ref<Collider>& c : Physics::OverlapSphere(p.center, p.radius, p.mask, p.triggers))
      names.push_back(c->gameObject().name());
    std::sort(names.begin(), names.end());
    return names;
  };
  std::vector<std::vector<std::string>> fresh;
  for (const Probe& p : probes) fresh.push_back(found(p));
  world().RunFrames(60);  // still long enough to be indexed; the mover stays loose
  size_t seen = 0;
  for (size_t i = 0; i < probes.size(); ++i) {
    EXPECT_EQ(found(probes[i]), fresh[i]) << "probe " << i;
    seen += fresh[i].size();
  }
  EXPECT_GT(seen, 1000u);
  // A buffer that fills stops the query: never more than it holds.
  std::vector<Ref<Collider>> two(2);
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 1, 0}, 30.0f, two, kAllLayers), 2);
}

TEST_F(RayIndexTest, SettledCollidersFollowMovesLayersAndDestroys) {
  BuildFixture();
  world().RunFrames(60);
  // Beyond its reach a fan sees nothing, whatever the ray asks for.
  RayFan fan;
  fan.Gather({0, 1, 0}, 3.0f);
  RaycastHit hit;
  EXPECT_FALSE(fan.Raycast({1, 0, 0}, hit, 100.0f));
  EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, hit, 100.0f));

  // A settled collider that moves, changes layer or goes away is seen to at the next step.
  GameObject& ball = *world().FindGameObject("Ball");
  ball.transform().set_position({5, 1, 3});
  world().FindGameObject("Pill")->set_layer(kFloor);
  Destroy(*world().FindGameObject("Turned"));
  world().Frame();
  ASSERT_TRUE(Physics::Raycast({0, 1, 3}, {1, 0, 0}, hit, 100, 1 << kWall));
  EXPECT_EQ(hit.collider->gameObject().name(), "Ball");
  EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
  EXPECT_FALSE(Physics::Raycast({-8, 1, 0}, {1, 0, 0}, hit, 3.4f, 1 << kWall));  // the pill left the mask
  ASSERT_TRUE(Physics::Raycast({-8, 1, 0}, {1, 0, 0}, hit, 3.4f, 1 << kFloor));
  EXPECT_EQ(hit.collider->gameObject().name(), "Pill");
  EXPECT_FALSE(Physics::Raycast({0.1f, 1, 0}, {0, 0, 1}, hit, 4.9f, 1 << kWall));  // the turned box is gone
}

// A fan from one origin, with a mover among the still colliders, answers as single rays do.
TEST_F(RayIndexTest, FanAnswersAsSingleRays) {
  BuildField();
  auto& mover = Add<SphereCollider>("Mover", {2, 1, 2}, kWall);
  mover.gameObject().AddComponent<Rigidbody>();
  world().RunFrames(60);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  RayFan fan;
  long hits = 0;
  for (int round = 0; round < 30; ++round) {
    mover.transform().set_position({6 * u(rng), 1, 6 * u(rng)});
    world().Frame();
    const glm::vec3 origin(10 * u(rng), 1 + 0.5f * u(rng), 10 * u(rng));
    const int mask = round % 2 ? (1 << kWall) | (1 << kZone) : kAllLayers;
    const auto triggers = round % 3 ? QueryTriggerInteraction::UseGlobal : QueryTriggerInteraction::Ignore;
    fan.Gather(origin, 8.0f, mask, triggers);
    for (int k = 0; k < 120; ++k) {
      const float a = glm::radians(float(k) * 3.0f);
      const glm::vec3 dir(std::sin(a), k % 4 ? 0.0f : 0.3f, std::cos(a));
      const float reach = k % 5 ? 8.0f : 5.0f;
      RaycastHit hit;
      RayAnswer got;
      got.hit = fan.Raycast(dir, hit, reach);
      if (got.hit) got.collider = hit.collider.get(), got.distance = hit.distance, got.normal = hit.normal;
      ExpectSame(got, Cast({origin, dir, reach, mask, triggers}), size_t(round * 1000 + k));
      hits += got.hit;
    }
    // The batch form answers each ray to the bit as the single form does, unusable rays and
    // straight up and down included, over more rays than one pass takes.
    std::vector<glm::vec3> dirs;
    for (int k = 0; k < 150; ++k) {
      const float a = glm::radians(float(k) * 2.4f);
      dirs.push_back({2.0f * std::sin(a), k % 4 ? 0.0f : 0.3f, 2.0f * std::cos(a)});
    }
    // A fan told that its rays keep to a wedge leaves out what lies outside it and answers the
    // rays inside as the whole fan does: a quarter turn and nearly half a turn, either way round,
    // its edges and tilted rays included, one by one and as a batch.
    {
      RayFan aimed;
      const float yaw = glm::radians(float(round) * 37.0f), open = glm::radians(round % 2 ? 90.0f : 175.0f);
      glm::vec3 a(std::sin(yaw), 0, std::cos(yaw)), b(std::sin(yaw + open), 0, std::cos(yaw + open));
      if (round % 3 == 0) std::swap(a, b);
      aimed.GatherBetween(origin, 8.0f, a, b, mask, triggers);
      std::vector<glm::vec3> inside;
      for (int k = 0; k <= 80; ++k) {
        const float share = float(k) / 80.0f;
        glm::vec3 d = a * (1.0f - share) + b * share;
        if (k % 4 == 1) d.y = 0.3f;
        inside.push_back(d);
      }
      std::vector<RayFan::Hit> aimedHits(inside.size());
      aimed.Raycast(inside, aimedHits, 8.0f);
      for (size_t k = 0; k < inside.size(); ++k) {
        SCOPED_TRACE("round " + std::to_string(round) + ", ray in the wedge " + std::to_string(k));
        RaycastHit want, got;
        const bool hit = fan.Raycast(inside[k], want, 8.0f);
        ASSERT_EQ(aimed.Raycast(inside[k], got, 8.0f), hit);
        ASSERT_EQ(aimedHits[k].hit, hit);
        if (!hit) continue;
        EXPECT_EQ(got.collider, want.collider);
        EXPECT_EQ(got.distance, want.distance);
        EXPECT_EQ(aimedHits[k].distance, want.distance);
        EXPECT_EQ(aimedHits[k].normal, want.normal);
      }
      EXPECT_LE(aimed.gathered(), fan.gathered());
    }
    // A level fan alone, as a cone casts it, meets upright boxes in their two flat slabs only.
    std::vector<glm::vec3> level;
    std::copy_if(dirs.begin(), dirs.end(), std::back_inserter(level), [](glm::vec3 d) { return d.y == 0.0f; });
    std::vector<RayFan::Hit> levelHits(level.size());
    fan.Raycast(level, levelHits, 8.0f);
    for (size_t k = 0; k < level.size(); ++k) {
      RaycastHit hit;
      ASSERT_EQ(levelHits[k].hit, fan.Raycast(level[k], hit, 8.0f)) << "level ray " << k;
      if (!levelHits[k].hit) continue;
      EXPECT_EQ(levelHits[k].distance, hit.distance) << "level ray " << k;
      EXPECT_EQ(levelHits[k].normal, hit.normal) << "level ray " << k;
    }
    dirs.insert(dirs.begin() + round, {{0, 0, 0}, {0, 1, 0}, {0, -3, 0}, {NAN, 0, 1}, {INFINITY, 0, 0}});
    for (const float reach : {8.0f, 5.0f, 0.0f}) {
      // A long batch and a short one, which goes ray by ray.
      std::vector<RayFan::Hit> batch(dirs.size()), few(6);
      fan.Raycast(dirs, batch, reach);
      fan.Raycast(std::span(dirs).subspan(size_t(round), few.size()), few, reach);
      for (size_t k = 0; k < few.size(); ++k) {
        ASSERT_EQ(few[k].hit, batch[size_t(round) + k].hit);
        if (few[k].hit) {
          EXPECT_EQ(few[k].point, batch[size_t(round) + k].point);
        }
      }
      for (size_t k = 0; k < dirs.size(); ++k) {
        SCOPED_TRACE("round " + std::to_string(round) + ", ray " + std::to_string(k));
        RaycastHit hit;
        ASSERT_EQ(batch[k].hit, fan.Raycast(dirs[k], hit, reach));
        if (!batch[k].hit) continue;
        EXPECT_EQ(batch[k].distance, hit.distance);
        EXPECT_EQ(batch[k].point, hit.point);
        EXPECT_EQ(batch[k].normal, hit.normal);
      }
    }
    // Searches that bisect a pair of rays, each ray tested only against what the pair can meet,
    // answer as the whole fan does: neighbours, pairs further apart, tilted and upright ones.
    std::vector<glm::vec3> between;
    std::vector<RayFan::Among> among;
    for (size_t k = 0; k + 9 < dirs.size(); ++k) {
      const glm::vec3 from = dirs[k], to = dirs[k + (k % 3 ? 1 : 9)];
      auto usable = [](glm::vec3 d) { return std::isfinite(glm::length(d)) && glm::length(d) > 0.0f; };
      if (!usable(from) || !usable(to)) continue;
      glm::vec3 a = glm::normalize(from), b = glm::normalize(to);
      if (k % 2) std::swap(a, b);  // either way round
      const RayFan::Among pair = fan.Between(a, b);
      for (int step = 0; step < 5; ++step) {
        const glm::vec3 mid = glm::normalize(a + b);
        between.push_back(mid);
        among.push_back(pair);
        (u(rng) < 0.0f ? a : b) = mid;
      }
    }
    // Given normalised, as the caller that needs the unit directions does; a direction that
    // cannot be normalised is not given, and meets nothing.
    std::vector<float> x, y, z;
    std::vector<RayFan::Among> given;
    std::vector<size_t> of;
    for (size_t k = 0; k < between.size(); ++k) {
      const float len = glm::length(between[k]);
      if (!std::isfinite(len) || len < 1e-12f) continue;
      const glm::vec3 unit = between[k] / len;
      x.push_back(unit.x), y.push_back(unit.y), z.push_back(unit.z), given.push_back(among[k]), of.push_back(k);
    }
    std::vector<float> narrowed(given.size());
    std::vector<RayFan::Hit> whole(between.size());
    fan.Distances(x, y, z, given, narrowed, 8.0f);
    fan.Raycast(between, whole, 8.0f);
    for (size_t i = 0; i < given.size(); ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", bisected ray " + std::to_string(of[i]));
      EXPECT_EQ(narrowed[i], whole[of[i]].hit ? whole[of[i]].distance : -1.0f);
    }
  }
  EXPECT_GT(hits, 500);
}

// A batch whose rays turn one way, as a cone's do, answers each ray to the bit as the single
// form does: narrow and wide turns either way round, up to and past half a turn, level and
// tilted, of any length, one pass and more, and rays that step back once.
TEST_F(RayIndexTest, ABatchTurningOneWayAnswersAsSingleRays) {
  BuildField();
  world().RunFrames(60);
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  RayFan fan;
  long hits = 0;
  for (int round = 0; round < 12; ++round) {
    const glm::vec3 origin(9 * u(rng), 1 + 0.4f * u(rng), 9 * u(rng));
    const float yaw = 180.0f * u(rng);
    for (const float turn : {0.5f, 45.0f, 90.0f, 176.0f, 179.5f, 183.0f, 270.0f}) {
      for (const int count : {13, 91, 128, 150}) {
        const float sign = (round + count) % 2 ? 1.0f : -1.0f, tilt = round % 3 == 1 ? 0.2f : 0.0f;
        std::vector<glm::vec3> dirs;
        for (int k = 0; k < count; ++k) {
          const float a = glm::radians(yaw + sign * turn * float(k) / float(count - 1));
          dirs.push_back((round % 2 ? 1.0f : 2.5f) * glm::vec3(std::sin(a), tilt, std::cos(a)));
        }
        if (round % 4 == 3) std::swap(dirs[size_t(count / 2)], dirs[size_t(count / 2 + 1)]);
        const glm::vec3 from = glm::normalize(dirs.front()), to = glm::normalize(dirs.back());
        fan.GatherBetween(origin, 8.0f, turn < 180.0f ? from : glm::vec3(0.0f), turn < 180.0f ? to : glm::vec3(0.0f),
                          kAllLayers);
        std::vector<RayFan::Hit> batch(dirs.size());
        fan.Raycast(dirs, batch, 8.0f);
        for (size_t k = 0; k < dirs.size(); ++k) {
          SCOPED_TRACE("round " + std::to_string(round) + ", turn " + std::to_string(turn) + ", " +
                       std::to_string(count) + " rays, ray " + std::to_string(k));
          RaycastHit hit;
          ASSERT_EQ(batch[k].hit, fan.Raycast(dirs[k], hit, 8.0f));
          if (!batch[k].hit) continue;
          EXPECT_EQ(batch[k].distance, hit.distance);
          EXPECT_EQ(batch[k].point, hit.point);
          EXPECT_EQ(batch[k].normal, hit.normal);
          ++hits;
        }
      }
    }
  }
  EXPECT_GT(hits, 5000);
}

// One fan kept across frames, its origin creeping a little at a time, while settled colliders
// move, go away and new ones settle in: each gather answers for the world as it stands then.
TEST_F(RayIndexTest, AKeptFanFollowsItsOriginAndTheStillColliders) {
  BuildField();
  world().RunFrames(60);
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  RayFan fan;
  glm::vec3 origin(-6.0f, 1.0f, 0.0f);
  // A box on the move every round, never settled: in reach now and then, while the origin holds.
  auto& drifter = Add<BoxCollider>("Drifter", origin + glm::vec3(2, 0, 0), kWall);
  long hits = 0;
  for (int round = 0; round < 60; ++round) {
    drifter.transform().set_position(round % 8 == 2 ? origin + glm::vec3(3 * u(rng), 0, 3 * u(rng))
                                                    : glm::vec3(100.0f + float(round), 1, 0));
    switch (round % 6) {
      case 1:  // a settled box moves across the fan's path and settles again
        world().FindGameObject("Field" + std::to_string(round))->transform().set_position({6 * u(rng), 1, 6 * u(rng)});
        world().RunFrames(40);
        break;
      case 3:
        Destroy(*world().FindGameObject("Field" + std::to_string(round)));
        break;
      case 5: {  // a new box, left to settle into the index
        auto& box = Add<BoxCollider>("New" + std::to_string(round), {6 * u(rng), 1, 6 * u(rng)}, kWall);
        box.size = {1, 1.5f, 1};
        world().RunFrames(40);
        break;
      }
    }
    world().Frame();
    // Steps of up to 0.3: several within the kept gather's margin, then one beyond it. Every
    // other pair of rounds the origin holds still while a box moves, goes or settles in.
    if (round % 4 < 2) origin += glm::vec3(0.15f * (1.0f + u(rng)), 0.0f, 0.05f * u(rng));
    fan.Gather(origin, 8.0f, 1 << kWall);
    for (int k = 0; k < 90; ++k) {
      const float a = glm::radians(float(k) * 4.0f);
      const glm::vec3 dir(std::sin(a), 0.0f, std::cos(a));
      RaycastHit hit;
      RayAnswer got;
      got.hit = fan.Raycast(dir, hit, 8.0f);
      if (got.hit) got.collider = hit.collider.get(), got.distance = hit.distance, got.normal = hit.normal;
      ExpectSame(got, Cast({origin, dir, 8.0f, 1 << kWall, QueryTriggerInteraction::UseGlobal}),
                 size_t(round * 1000 + k));
      hits += got.hit;
    }
  }
  EXPECT_GT(hits, 1500);
}

// Handlers that destroy at once what delivery is walking: their own object, their own component.
TEST_F(PhysicsTest, HandlersMayDestroyTheirOwnObjectOrComponent) {
  struct DropsObject : Behaviour {
    void OnTriggerEnter(Collider&) override { World::Get().DestroyImmediate(gameObject()); }
  };
  struct DropsItself : Behaviour {
    void OnTriggerEnter(Collider&) override { World::Get().DestroyImmediate(*this); }
  };
  auto& mover = Add<SphereCollider>("Mover", {0, 0, 0});
  mover.gameObject().AddComponent<Rigidbody>();
  auto& moverLog = mover.gameObject().AddComponent<ContactLog>();

  auto& doomed = Add<BoxCollider>("Doomed", {0, 0, 0});
  doomed.isTrigger = true;
  doomed.gameObject().AddComponent<DropsObject>();
  doomed.gameObject().AddComponent<ContactLog>();  // freed with its object before its turn
  const Ref<GameObject> doomedRef(&doomed.gameObject());

  auto& zone = Add<BoxCollider>("Zone", {0, 0, 0});
  zone.isTrigger = true;
  auto& before = zone.gameObject().AddComponent<ContactLog>();
  zone.gameObject().AddComponent<DropsItself>();
  auto& after = zone.gameObject().AddComponent<ContactLog>();  // moves up a slot mid-delivery

  world().Frame();
  EXPECT_FALSE(doomedRef);
  EXPECT_EQ(before.events, std::vector<std::string>{"Enter:Mover"});
  EXPECT_EQ(after.events, std::vector<std::string>{"Enter:Mover"});
  EXPECT_EQ(zone.GetComponent<DropsItself>(), nullptr);
  EXPECT_EQ(std::count(moverLog.events.begin(), moverLog.events.end(), "Enter:Zone"), 1);
  world().Frame();
  EXPECT_EQ(after.events.back(), "Stay:Mover");
  EXPECT_EQ(before.events.size(), after.events.size());
}

}  // namespace

// A collider placed absurdly far (a bad save, a runaway script) stays out of the world's queries
// and breaks nothing: Bullet's broadphase cannot hold bounds that overflow.
TEST_F(PhysicsTest, AColliderPlacedAbsurdlyFarBreaksNothing) {
  BuildFixture();
  for (glm::vec3 at : {glm::vec3(1e30f, 0, 0), glm::vec3(0, -1e38f, 0), glm::vec3(3e38f, 3e38f, -3e38f)}) {
    SCOPED_TRACE(at.x);
    auto& far = Add<BoxCollider>("Far", at, kWall);
    far.size = {2, 2, 2};
    for (int i = 0; i < 30; ++i) world().Frame();  // settled into the ray index too
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({0, 5, 5}, {0, -1, 0}, hit, 10.0f));
    EXPECT_EQ(hit.collider->gameObject().name(), "Turned");
    far.transform().set_position({0, 1, -20});  // brought back, it is found again
    for (int i = 0; i < 30; ++i) world().Frame();
    EXPECT_TRUE(Physics::Raycast({0, 1, -15}, {0, 0, -1}, hit, 10.0f));
    EXPECT_EQ(hit.collider->gameObject().name(), "Far");
    Destroy(far.gameObject());
    world().Frame();
  }
  // Destroyed while out of reach.
  auto& gone = Add<BoxCollider>("Gone", {0, 1e38f, 0}, kWall);
  for (int i = 0; i < 30; ++i) world().Frame();
  Destroy(gone.gameObject());
  world().Frame();
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast({0, 5, 5}, {0, -1, 0}, hit, 10.0f));
}
