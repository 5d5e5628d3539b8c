// A whole game frame on the guards' vision workload world, side by side with the raw-Bullet
// reference that does only the rays and overlaps (the studio's shared vision-workload bench).
//
// Same fixed world for both: a 40 x 40 floor in 20 x 20 cells of 2 x 2, shuffled by a fixed LCG;
// the first cell holds the hero, the next G cells the guards, the next N cells the obstacles
// (turned boxes, 2 high). The reference casts, per guard and frame, 91 rays over a 90-degree fan,
// 8 long, and every 12th frame (staggered by guard) an overlap sphere of radius 8 and one ray to the
// hero. The game frame is World::Frame() with the content prefabs: every guard walks a small loop
// in its cell, turning at each corner, with its cone (91 rays of 8 over 90 degrees, edges resolved,
// the mesh rebuilt), its kill zone and its sensor; the hero walks in circles on the stick.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/vision_bullet_scene.h"
#include "bench/vision_exact.h"
#include "bench/vision_workload.h"
#include "engine/core/content.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/gameplay/ai_sensor.h"
#include "game/gameplay/field_of_view.h"
#include "game/gameplay/field_of_view_attack.h"
#include "game/gameplay/player_movement.h"

namespace {

using namespace engine;

using namespace hushwing::bench::vision;

// The reference, as the shared bench runs it: Bullet's collision world and nothing else.
struct Reference : BulletScene {
  const Layout& l;
  int rays;
  std::vector<std::vector<btVector3>> fans;
  long hits = 0, seen = 0;

  Reference(const Layout& layout, int r)
      : BulletScene(layout), l(layout), rays(r), fans(layout.guards.size(), std::vector<btVector3>(size_t(r) + 1)) {
    for (int f = 0; f < kWarmup; ++f) {
      world.performDiscreteCollisionDetection();
      Frame(f);
    }
    broadphase.optimize();
  }

  void Frame(int frame) {
    const double t = double(frame) / 60.0;
    const double step = rays > 1 ? kFan / (rays - 1) : 0.0;
    for (size_t g = 0; g < l.guards.size(); ++g) {
      const btVector3 o = Bt(l.guards[g]);
      const double yaw = l.yaw0[g] + l.turn[g] * kTurn * t;
      const double a0 = rays > 1 ? yaw - kFan * 0.5 : yaw;
      std::vector<btVector3>& pts = fans[g];
      pts[0] = o;
      for (int i = 0; i < rays; ++i) {
        const double a = a0 + step * i;
        const btVector3 to = o + btVector3(btScalar(std::cos(a)), 0, btScalar(std::sin(a))) * btScalar(kRayLen);
        btCollisionWorld::ClosestRayResultCallback cb(o, to);
        cb.m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
        cb.m_collisionFilterMask = 2;
        world.rayTest(o, to, cb);
        pts[size_t(i) + 1] = cb.hasHit() ? cb.m_hitPointWorld : to;
        hits += cb.hasHit();
      }
      if ((frame + int(g)) % kSlowEvery == 0) {
        query.setWorldTransform(btTransform(btQuaternion::getIdentity(), o));
        CountContacts cc;
        cc.m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
        cc.m_collisionFilterMask = 2 | 4;
        world.contactTest(&query, cc);
        btCollisionWorld::ClosestRayResultCallback los(o, heroPos);
        los.m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
        los.m_collisionFilterMask = 2 | 4;
        world.rayTest(o, heroPos, los);
        seen += los.hasHit() && los.m_collisionObject == hero;
      }
    }
  }
};

// The hero walks circles of about a metre and a half.
struct CircleStick final : StickSource {
  glm::vec2 Read() override {
    const float t = Time::time();
    return {std::cos(t * 1.5f), std::sin(t * 1.5f)};
  }
};

constexpr int kFloorLayer = 8, kObstacleLayer = 9;

// The same world as a level: content prefabs for the hero and the guards, colliders for the rest.
struct GameLevel {
  std::vector<hushwing::gameplay::FieldOfView*> cones;

  GameLevel(const Layout& l, int rays) {
    World::Reset();  // the virtual clock: 1/60 s per frame
    auto body = [](glm::vec3 pos, double yaw, int layer) -> GameObject& {
      GameObject& go = GameObject::Create("Wall");
      go.set_layer(layer);
      go.transform().SetPositionAndRotation(pos, glm::angleAxis(float(yaw), glm::vec3(0, 1, 0)));
      return go;
    };
    body({0, -0.5f, 0}, 0.0, kFloorLayer).AddComponent<BoxCollider>().size = {float(2 * l.half), 1, float(2 * l.half)};
    for (const Obstacle& o : l.obstacles)
      body(o.center, o.yaw, kObstacleLayer).AddComponent<BoxCollider>().size = o.half * 2.0f;

    GameObject& hero = Instantiate(Content::Prefab("prefabs/hero.json"));
    hero.transform().set_position({l.hero.x, 0, l.hero.z});
    // The hero prefab waits for the start button; here it walks at once.
    hero.transform().Find("Bird")->gameObject().GetComponent<hushwing::gameplay::PlayerController>()->set_enabled(true);
    Gamepad::current().AddSource(std::make_shared<CircleStick>());

    GameObject& plantButton = GameObject::Create("PlantButton");  // stands in for the HUD's
    const GameObject& guardPrefab = Content::Prefab("prefabs/guard_patrol.json");
    for (glm::vec3 at : l.guards) {
      GameObject& guard = Instantiate(guardPrefab);
      guard.transform().set_position({at.x, 0, at.z});
      // A loop round the cell's middle: the obstacles of the next cells stay clear of it.
      Transform& path = *guard.transform().Find("Path");
      const glm::vec3 corners[4] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
      for (int i = 0; i < 4; ++i) path.GetChild(i).set_localPosition(corners[i]);
      GameObject& eyes = guard.transform().Find("Guard/Eyes")->gameObject();
      auto* cone = eyes.GetComponent<hushwing::gameplay::FieldOfView>();
      cone->viewRadius = float(kRayLen);
      cone->viewAngle = 90.0f;
      cone->meshResolution = float(rays - 1) / 90.0f;
      cones.push_back(cone);
      auto* zone = eyes.GetComponent<hushwing::gameplay::FieldOFViewAttack>();
      zone->radius = float(kSphereR);
      // The kill sequence's targets: the hero's two forms and a stand-in defeat panel.
      zone->PlayerDeath = hero.transform().Find("Bird/Model")->gameObject().GetComponent<Animator>();
      zone->PlayerDeathPlant = hero.GetComponent<Animator>();
      zone->RetryUi = zone->PlayerDeath;
      zone->plantBtn = &plantButton;
      eyes.GetComponent<hushwing::gameplay::AiSensor>()->distance = float(kSphereR);
    }
    Physics::SyncTransforms();
  }
  ~GameLevel() { World::Reset(); }
};

// The reference's CPU time per frame by world, for the game frames that follow it in one run.
std::map<std::pair<int64_t, int64_t>, double>& ReferenceUsPerFrame() {
  static std::map<std::pair<int64_t, int64_t>, double> us;
  return us;
}

// Args: guards, rays per fan, obstacles.
void BM_VisionReferenceBullet(benchmark::State& state) {
  const Layout l = MakeLayout(int(state.range(0)), int(state.range(2)));
  Reference ref(l, int(state.range(1)));
  int frame = kWarmup;
  const double t0 = ThreadSeconds();
  for (auto _ : state) ref.Frame(frame++);
  const double us = (ThreadSeconds() - t0) * 1e6 / double(state.iterations());
  ReferenceUsPerFrame()[{state.range(0), state.range(2)}] = us;
  state.counters["us_per_frame"] = us;
  state.counters["hits"] = double(ref.hits);
}

// What the cones show after a frame, and whether each fan point is what an exact ray finds.
struct ConeCheck {
  double checksum = 0.0;
  long vertices = 0, hits = 0, mismatches = 0;
};

ConeCheck CheckCones(const GameLevel& level, const ExactWorld& exact) {
  ConeCheck out;
  for (const auto* cone : level.cones) {
    const glm::mat4 toWorld = cone->transform().localToWorldMatrix();
    const glm::dvec3 origin(cone->transform().position());
    const auto& vertices = cone->viewMesh->vertices();
    for (size_t k = 1; k < vertices.size(); ++k) {
      const glm::dvec3 p(glm::vec3(toWorld * glm::vec4(vertices[k], 1.0f)));
      out.checksum += p.x + 3.0 * p.z;
      out.hits += glm::distance(p, origin) < cone->viewRadius - 1e-3;
      out.mismatches += !exact.FanPointAgrees(origin, p, cone->viewRadius, 1e-3);
    }
    out.vertices += long(vertices.size());
  }
  return out;
}

void BM_GameFrame(benchmark::State& state) {
  const Layout l = MakeLayout(int(state.range(0)), int(state.range(2)));
  GameLevel level(l, int(state.range(1)));
  World::Get().RunFrames(600);  // 10 s: every buffer has grown, every guard has turned its corners
  const long allocsBefore = hushwing::bench::Allocations();
  const uint64_t raysBefore = Physics::raycastCount();
  long framesAllocating = 0;
  const double t0 = ThreadSeconds();
  for (auto _ : state) {
    const long before = hushwing::bench::Allocations();
    World::Get().Frame();
    framesAllocating += hushwing::bench::Allocations() != before;
  }
  const double us = (ThreadSeconds() - t0) * 1e6 / double(state.iterations());
  const double frames = double(state.iterations());
  state.counters["us_per_frame"] = us;
  state.counters["rays_per_frame"] = double(Physics::raycastCount() - raysBefore) / frames;
  state.counters["allocs_per_frame"] = double(hushwing::bench::Allocations() - allocsBefore) / frames;
  state.counters["allocating_frames"] = double(framesAllocating) / frames;
  // The last frame's answer, checked against every obstacle in double precision: a faster frame
  // that draws the wrong cones shows here.
  const ConeCheck check = CheckCones(level, ExactWorld(l));
  state.counters["cone_vertices"] = double(check.vertices) / double(level.cones.size());
  state.counters["checksum"] = check.checksum;
  state.counters["hits"] = double(check.hits);
  state.counters["mismatches"] = double(check.mismatches);
  if (auto it = ReferenceUsPerFrame().find({state.range(0), state.range(2)}); it != ReferenceUsPerFrame().end())
    state.counters["vs_reference"] = us / it->second;  // goal: at most 0.05
}

// The shared workload (10 and 50 guards), then the scaling runs: more guards, more obstacles.
void VisionWorlds(benchmark::internal::Benchmark* b) {
  for (int guards : {1, 10, 50, 200, 1000}) b->Args({guards, 91, 200});
  for (int obstacles : {2000, 20000}) b->Args({50, 91, obstacles});
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_VisionReferenceBullet)->Apply(VisionWorlds);
BENCHMARK(BM_GameFrame)->Apply(VisionWorlds);
