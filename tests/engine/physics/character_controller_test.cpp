#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/character_controller.h"
#include "engine/physics/conveyor_belt.h"
#include "engine/physics/physics_world.h"
#include "world_fixture.h"

using namespace engine;

namespace {

class ContactLog : public Behaviour {
 public:
  std::vector<std::string> events;
  void OnTriggerEnter(Collider& other) override { events.push_back("Enter:" + other.gameObject().name()); }
  void OnTriggerStay(Collider& other) override { events.push_back("Stay:" + other.gameObject().name()); }
  void OnTriggerExit(Collider& other) override { events.push_back("Exit:" + other.gameObject().name()); }
};

class ControllerTest : public hushwing::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    clock().set_step(0.02);  // one physics step per frame
    floor = &Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
  }
  BoxCollider* floor = nullptr;

  BoxCollider& Box(const std::string& name, glm::vec3 pos, glm::vec3 size, float yaw = 0.0f, float pitch = 0.0f) {
    GameObject& go = world().CreateGameObject(name);
    go.transform().set_position(pos);
    go.transform().set_eulerAngles({pitch, yaw, 0});
    auto& box = go.AddComponent<BoxCollider>();
    box.size = size;
    Physics::SyncTransforms();
    return box;
  }

  // A hero-sized capsule standing on the floor: radius 0.5, height 2, feet at y = 0.
  CharacterController& Hero(glm::vec3 feet = {0, 0, 0}) {
    GameObject& go = world().CreateGameObject("Hero");
    go.transform().set_position(feet + glm::vec3(0, 1.0f + 0.02f, 0));
    return go.AddComponent<CharacterController>();
  }

  static float Feet(const CharacterController& cc) { return cc.transform().position().y - 1.0f; }
};

TEST_F(ControllerTest, PressingDownOnAFloorReportsGroundAndStays) {
  auto& cc = Hero();
  EXPECT_FALSE(cc.isGrounded());
  for (int i = 0; i < 100; ++i) {
    const CollisionFlags flags = cc.Move({0, -5.0f / 60.0f, 0});
    ASSERT_TRUE(HasFlag(flags, CollisionFlags::Below));
  }
  EXPECT_TRUE(cc.isGrounded());
  EXPECT_GE(Feet(cc), 0.0f);
  EXPECT_LE(Feet(cc), cc.skinWidth + 0.02f);

  // A move that touches nothing clears the flag; one in the air too.
  cc.Move({0.1f, 0, 0});
  EXPECT_FALSE(cc.isGrounded());
  cc.transform().set_position({0, 5, 0});
  cc.Move({0, -0.1f, 0});
  EXPECT_FALSE(cc.isGrounded());
}

TEST_F(ControllerTest, NeverTunnelsThroughAThinWall) {
  Box("Wall", {0, 1, 3}, {10, 4, 0.02f});
  const float speeds[] = {0.05f, 1.0f, 10.0f, 1000.0f, 1e6f, 1e15f};  // units per move
  for (float speed : speeds) {
    SCOPED_TRACE(speed);
    auto& cc = Hero();
    const int moves = std::max(20, int(4.0f / speed));
    for (int i = 0; i < moves; ++i) cc.Move({0, 0, speed});
    const float front = cc.transform().position().z + cc.radius;
    EXPECT_LT(front, 3.0f - 0.01f + 1e-3f);
    EXPECT_GT(front, 3.0f - 0.01f - cc.skinWidth - 1e-3f);  // it got all the way to the wall
    EXPECT_TRUE(HasFlag(cc.collisionFlags(), CollisionFlags::Sides));
    Destroy(cc.gameObject());
    world().Frame();
  }
}

TEST_F(ControllerTest, SlidesAlongAWallItWalksIntoAtAnAngle) {
  Box("Wall", {0, 1, 2}, {20, 4, 1});
  auto& cc = Hero();
  for (int i = 0; i < 50; ++i) cc.Move({0.1f, 0, 0.1f});
  const glm::vec3 p = cc.transform().position();
  EXPECT_NEAR(p.x, 5.0f, 0.05f);             // the along-wall part of the motion is kept
  EXPECT_LT(p.z + cc.radius, 1.5f + 1e-3f);  // the wall's face is at z = 1.5
}

TEST_F(ControllerTest, StepsOntoLowLedgesButNotHighOnes) {
  Box("Step", {0, 0.1f, 3}, {4, 0.2f, 2});    // 0.2 high: under the 0.3 step offset
  Box("Ledge", {6, 0.25f, 3}, {4, 0.5f, 2});  // 0.5 high: too high
  auto walk = [&](glm::vec3 feet) {
    auto& cc = Hero(feet);
    for (int i = 0; i < 60; ++i) {
      cc.Move({0, 0, 0.05f});
      cc.Move({0, -0.1f, 0});
    }
    return &cc;
  };
  CharacterController* low = walk({0, 0, 0});
  EXPECT_GT(low->transform().position().z, 2.5f);
  EXPECT_NEAR(Feet(*low), 0.2f, low->skinWidth + 0.02f);
  EXPECT_TRUE(low->isGrounded());
  CharacterController* high = walk({6, 0, 0});
  EXPECT_LT(high->transform().position().z + high->radius, 2.0f + 1e-3f);
  EXPECT_NEAR(Feet(*high), 0.0f, high->skinWidth + 0.02f);
}

TEST_F(ControllerTest, SlopeLimitDecidesWhatCanBeWalkedUp) {
  // Two ramps rising along +z from about z = 2.8, pitched by 30 and 60 degrees (a negative pitch
  // lifts the far end).
  Box("Gentle", {0, 0, 3}, {4, 0.2f, 8}, 0, -30);
  Box("Steep", {10, 0, 3}, {4, 0.2f, 8}, 0, -60);
  auto climb = [&](glm::vec3 feet) {
    auto& cc = Hero(feet);
    for (int i = 0; i < 120; ++i) {
      cc.Move({0, 0, 0.05f});
      cc.Move({0, -0.1f, 0});
    }
    return Feet(cc);
  };
  EXPECT_GT(climb({0, 0, 0}), 1.0f);   // walked up the 30-degree ramp
  EXPECT_LT(climb({10, 0, 0}), 0.5f);  // held at the foot of the 60-degree one
}

TEST_F(ControllerTest, TriggerEnterStayExitWhileWalkingThrough) {
  auto& zone = Box("Zone", {0, 1, 3}, {4, 2, 1});
  zone.isTrigger = true;
  auto& zoneLog = zone.gameObject().AddComponent<ContactLog>();
  auto& cc = Hero();
  auto& heroLog = cc.gameObject().AddComponent<ContactLog>();
  struct Walker : Behaviour {
    CharacterController* cc = nullptr;
    void Update() override {
      cc->Move({0, 0, 0.1f});
      cc->Move({0, -0.1f, 0});
    }
  };
  cc.gameObject().AddComponent<Walker>().cc = &cc;
  world().RunFrames(60);  // 6 units: in at about 1.5, out at about 4.5

  ASSERT_GE(heroLog.events.size(), 3u);
  EXPECT_EQ(heroLog.events.front(), "Enter:Zone");
  EXPECT_EQ(heroLog.events.back(), "Exit:Zone");
  for (size_t i = 1; i + 1 < heroLog.events.size(); ++i) EXPECT_EQ(heroLog.events[i], "Stay:Zone");
  EXPECT_EQ(zoneLog.events.size(), heroLog.events.size());
  EXPECT_EQ(zoneLog.events.front(), "Enter:Hero");
  EXPECT_TRUE(cc.isGrounded());
  EXPECT_GT(cc.transform().position().z, 5.0f);  // triggers do not block
}

TEST_F(ControllerTest, CrossingAThinTriggerWithinOneStepStillNotifies) {
  auto& zone = Box("Zone", {0, 1, 3}, {4, 2, 0.05f});
  zone.isTrigger = true;
  Physics::SyncTransforms();
  auto& zoneLog = zone.gameObject().AddComponent<ContactLog>();
  auto& cc = Hero();
  cc.Move({0, 0, 10});  // from z = 0 to z = 10 in one move
  world().Frame();
  EXPECT_EQ(zoneLog.events, (std::vector<std::string>{"Enter:Hero", "Exit:Hero"}));
  world().Frame();
  EXPECT_EQ(zoneLog.events.size(), 2u);
}

TEST_F(ControllerTest, MoveOnAnInactiveControllerDoesNothing) {
  auto& cc = Hero();
  cc.set_enabled(false);
  const glm::vec3 before = cc.transform().position();
  EXPECT_EQ(cc.Move({1, 0, 0}), CollisionFlags::None);
  EXPECT_EQ(cc.Move({1, 0, 0}), CollisionFlags::None);
  EXPECT_EQ(cc.transform().position(), before);
  EXPECT_EQ(log->Count(LogType::Error), 1u);  // said once, not every frame
  cc.set_enabled(true);
  EXPECT_EQ(cc.Move({NAN, 0, 0}), CollisionFlags::None);
  EXPECT_EQ(cc.transform().position(), before);
}

TEST_F(ControllerTest, PushedOutOfAWallThatMovedIntoIt) {
  auto& cc = Hero();
  Box("Door", {0, 1, 0.6f}, {4, 2, 0.4f});  // overlaps the capsule's front by 0.1
  cc.Move({0, -0.01f, 0});
  EXPECT_LT(cc.transform().position().z + cc.radius, 0.4f + 1e-2f);
}

// Conveyor belts carry the non-kinematic rigidbodies touching them, along one of the belt's axes.
struct BeltCase {
  ConveyorBelt::Direction direction;
  ConveyorBelt::BeltMode mode;
  glm::vec3 expected;  // displacement after 10 steps at 1 unit per second
};

TEST_F(ControllerTest, ConveyorBeltCarriesTouchingBodies) {
  using D = ConveyorBelt::Direction;
  using M = ConveyorBelt::BeltMode;
  const BeltCase cases[] = {
      {D::Forward, M::Push, {0.2f, 0, 0}},  // the belt is turned 90 degrees: its forward is +x
      {D::Backward, M::Push, {-0.2f, 0, 0}}, {D::Right, M::Push, {0, 0, -0.2f}}, {D::Left, M::Pull, {0, 0, 0.2f}},
      {D::Down, M::Push, {0, -0.2f, 0}},  // into the belt: still touching, still carried
  };
  for (const BeltCase& c : cases) {
    SCOPED_TRACE(int(c.direction));
    World::Reset(std::make_unique<VirtualClock>(0.02));
    auto& beltBox = Box("Belt", {0, 0.5f, 0}, {10, 1, 10}, 90);
    auto& belt = beltBox.gameObject().AddComponent<ConveyorBelt>();
    belt.velocity = 1.0f;
    belt.direction = c.direction;
    belt.beltMode = c.mode;
    auto& crate = Box("Crate", {0, 1.5f, 0}, {1, 1, 1});
    crate.gameObject().AddComponent<Rigidbody>();
    auto& pinned = Box("Pinned", {3, 1.5f, 3}, {1, 1, 1});
    pinned.gameObject().AddComponent<Rigidbody>().isKinematic = true;

    world().Frame();  // the first step finds the contacts; each later step carries
    const glm::vec3 start = crate.transform().position();
    world().RunFrames(10);
    const glm::vec3 moved = crate.transform().position() - start;
    EXPECT_NEAR(glm::length(moved - c.expected), 0.0f, 1e-4f);
    EXPECT_EQ(pinned.transform().position(), glm::vec3(3, 1.5f, 3));  // kinematic bodies stay
    EXPECT_EQ(beltBox.transform().position(), glm::vec3(0, 0.5f, 0));
  }
}

TEST_F(ControllerTest, ConveyorBeltDefaultsToDownAndPush) {
  auto& belt = world().CreateGameObject("Belt").AddComponent<ConveyorBelt>();
  EXPECT_EQ(belt.direction, ConveyorBelt::Direction::Down);
  EXPECT_EQ(belt.beltMode, ConveyorBelt::BeltMode::Push);
}

}  // namespace

namespace {

// Bullet's cast of the capsule against every solid body but itself, one by one: the nearest hit.
struct BulletSweep {
  const PhysicsBody* body = nullptr;
  float distance = 0.0f;
  glm::vec3 normal{0.0f};
};
BulletSweep BulletCast(PhysicsBody& self, glm::vec3 from, glm::vec3 to, const std::vector<Collider*>& others) {
  auto bt = [](glm::vec3 v) { return btVector3(v.x, v.y, v.z); };
  const btTransform a(btQuaternion::getIdentity(), bt(from)), b(btQuaternion::getIdentity(), bt(to));
  btCollisionWorld::ClosestConvexResultCallback cb(bt(from), bt(to));
  for (Collider* c : others)
    btCollisionWorld::objectQuerySingle(static_cast<const btConvexShape*>(self.getCollisionShape()), a, b,
                                        PhysicsWorld::BodyOf(*c), PhysicsWorld::BodyOf(*c)->getCollisionShape(),
                                        PhysicsWorld::BodyOf(*c)->getWorldTransform(), cb, 0.0f);
  BulletSweep out;
  if (!cb.hasHit()) return out;
  out.body = static_cast<const PhysicsBody*>(cb.m_hitCollisionObject);
  out.distance = cb.m_closestHitFraction * glm::length(to - from);
  out.normal = glm::normalize(glm::vec3(cb.m_hitNormalWorld.x(), cb.m_hitNormalWorld.y(), cb.m_hitNormalWorld.z()));
  return out;
}

}  // namespace

// The sweep answers for upright boxes and spheres by exact tests: it must meet what Bullet's cast
// meets, where Bullet's cast meets it, up to the millimetre Bullet stops short by (further along
// a glancing path). Turned boxes, thin walls, the floor, spheres and a tilted box (left to
// Bullet) from many starts and directions, corners and edges included.
TEST_F(ControllerTest, SweepsMeetWhatBulletsCastMeets) {
  std::vector<Collider*> solids{floor};
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int i = 0; i < 12; ++i) {
    const glm::vec3 at(6.0f * u(rng), 0.2f + 1.5f * (u(rng) + 1.0f), 6.0f * u(rng));
    const glm::vec3 size(0.05f + 1.5f * (u(rng) + 1.0f), 0.1f + (u(rng) + 1.0f), 0.05f + 1.5f * (u(rng) + 1.0f));
    solids.push_back(&Box("Box" + std::to_string(i), at, size, 180.0f * u(rng), i == 0 ? 20.0f : 0.0f));
  }
  for (int i = 0; i < 3; ++i) {
    GameObject& go = world().CreateGameObject("Ball" + std::to_string(i));
    go.transform().set_position({6.0f * u(rng), 1.0f + u(rng), 6.0f * u(rng)});
    auto& ball = go.AddComponent<SphereCollider>();
    ball.radius = 0.3f + 0.2f * u(rng);
    solids.push_back(&ball);
  }
  CharacterController& hero = Hero({20, 0, 20});
  hero.radius = 0.3f;
  hero.height = 1.0f;
  Physics::SyncTransforms();
  PhysicsWorld& physics = PhysicsWorld::Get();
  PhysicsBody& self = *PhysicsWorld::BodyOf(hero);
  int hits = 0, compared = 0;
  for (int i = 0; i < 4000; ++i) {
    const glm::vec3 from(7.0f * u(rng), 0.6f + 1.5f * (u(rng) + 1.0f), 7.0f * u(rng));
    glm::vec3 dir(u(rng), i % 4 == 0 ? 0.0f : u(rng), u(rng));
    if (i % 8 == 1) dir = {0.0f, -1.0f, 0.0f};
    dir = glm::normalize(dir);
    const glm::vec3 to = from + dir * (0.05f + 2.0f * (u(rng) + 1.0f));
    // Starts that touch or overlap something are Bullet's to answer: a zero-length cast finds them.
    if (BulletCast(self, from, from + dir * 1e-3f, solids).body) continue;
    ++compared;
    const BulletSweep want = BulletCast(self, from, to, solids);
    PhysicsWorld::SweepHit got;
    const bool found = physics.SweepController(self, from, to, got);
    SCOPED_TRACE(testing::Message() << "sweep " << i << " from " << from.x << "," << from.y << "," << from.z);
    if (!want.body) {
      if (found) {
        EXPECT_LT(std::abs(glm::dot(dir, got.normal)), 0.1f) << "hit " << got.body->owner->gameObject().name();
      }
      continue;
    }
    ++hits;
    // Bullet's cast stops within a millimetre of a surface: a path that passes that close counts
    // as a touch for one side only, and only when it glances along the surface.
    if (!found) {
      EXPECT_LT(std::abs(glm::dot(dir, want.normal)), 0.1f) << "missed " << want.body->owner->gameObject().name();
      continue;
    }
    EXPECT_EQ(got.body, want.body) << got.body->owner->gameObject().name() << " for "
                                   << want.body->owner->gameObject().name();
    const float heading = std::max(std::abs(glm::dot(dir, want.normal)), 0.02f);
    EXPECT_NEAR(got.distance, want.distance, 1.2e-3f / heading + 1e-4f);
  }
  EXPECT_GT(compared, 2000);
  EXPECT_GT(hits, 800);
}

// A motion too long to measure in floats (its length overflows) is refused like a non-finite one:
// the controller stays where it was, whole.
TEST_F(ControllerTest, AMoveTooLongToMeasureLeavesTheControllerPut) {
  auto& cc = Hero();
  const glm::vec3 before = cc.transform().position();
  for (glm::vec3 motion : {glm::vec3(1e30f, 0, 0), glm::vec3(3e38f, -3e38f, 3e38f)}) {
    cc.Move(motion);
    EXPECT_EQ(cc.transform().position(), before);
    EXPECT_TRUE(IsFinite(cc.velocity()));
  }
  cc.Move({0, 0, 0.5f});  // and it still walks
  EXPECT_NEAR(cc.transform().position().z, before.z + 0.5f, 1e-4f);
}
