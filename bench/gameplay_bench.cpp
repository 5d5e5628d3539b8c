// A whole game frame on the guards' vision workload world, side by side with the raw-Bullet
// reference that does only the rays and overlaps (the studio's shared vision-workload bench).
//
// Same fixed world for both: a 40 x 40 floor in 20 x 20 cells of 2 x 2, shuffled by a fixed LCG;
// the first cell holds the hero, the next G cells the guards, the next N cells the obstacles
// (turned boxes, 2 high). The reference casts, per guard and frame, 91 rays over a 90-degree fan,
// 8 long, and every 12th frame (staggered by guard) an overlap sphere of radius 8 and one ray to the
// hero. The game frame is World::Frame() with the content prefabs: every guard walks a small loop
// in its cell, turning at each corner, with its cone (91 rays of 8 over 90 degrees, edges resolved,
// the mesh rebuilt), its kill zone and its sensor; the hero walks a small circle in its own cell on
// the stick, on a layer no guard looks at, so that it walks in every timed frame.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/vision_bullet_scene.h"
#include "bench/vision_exact.h"
#include "bench/vision_game_level.h"
#include "bench/vision_workload.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "game/gameplay/ai_sensor.h"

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

// The reference's CPU time per frame by world (guards, obstacles, cells a side), for the game
// frames that follow it in one run.
std::map<std::tuple<int64_t, int64_t, int64_t>, double>& ReferenceUsPerFrame() {
  static std::map<std::tuple<int64_t, int64_t, int64_t>, double> us;
  return us;
}

// Args: guards, rays per fan, obstacles; the floor is the smallest that holds them, or `cells`
// a side.
void RunReference(benchmark::State& state, int cells) {
  const Layout l = MakeLayout(int(state.range(0)), int(state.range(2)), kSeed, cells);
  Reference ref(l, int(state.range(1)));
  int frame = kWarmup;
  const double t0 = ThreadSeconds();
  for (auto _ : state) ref.Frame(frame++);
  const double us = (ThreadSeconds() - t0) * 1e6 / double(state.iterations());
  ReferenceUsPerFrame()[{state.range(0), state.range(2), l.cells}] = us;
  state.counters["us_per_frame"] = us;
  state.counters["hits"] = double(ref.hits);
}

void BM_VisionReferenceBullet(benchmark::State& state) { RunReference(state, kCells); }
// A fourth arg: cells a side.
void BM_VisionReferenceBulletFloorGrows(benchmark::State& state) { RunReference(state, int(state.range(3))); }

// The exact test of a level ray against an upright box, as a fan runs it (the origin already in
// the box's frame), timed over pairs of guards and obstacles of the world: the unit the limit of
// a frame is counted in.
double NsPerSlabTest(const Layout& l) {
  struct Pair {
    glm::vec3 local, direction, half;
    glm::mat3 axes;
  };
  std::vector<Pair> pairs;
  Rng rng{kSeed};
  for (int i = 0; i < 1024; ++i) {
    const Obstacle& o = l.obstacles[rng.next() % l.obstacles.size()];
    const glm::mat3 axes = glm::mat3_cast(glm::angleAxis(float(o.yaw), glm::vec3(0, 1, 0)));
    const glm::vec3 eye = l.guards.empty() ? l.hero : l.guards[rng.next() % l.guards.size()];
    // Aimed somewhere near the box, as the rays that reach a box's bounds are.
    const glm::vec3 to = o.center + glm::vec3(float(rng.u() - 0.5), 0.0f, float(rng.u() - 0.5)) - eye;
    const glm::vec3 d = glm::normalize(glm::vec3(to.x, 0.0f, to.z));
    pairs.push_back({BoxFrameOf(axes, eye - o.center), d, o.half, axes});
  }
  constexpr int kRounds = 400;
  long met = 0;
  const double t0 = ThreadSeconds();
  for (int r = 0; r < kRounds; ++r)
    for (const Pair& p : pairs) {
      float t;
      glm::vec3 n;
      met += RayUprightBoxFrom(p.local, p.axes, p.half, p.direction, float(kRayLen), t, n);
    }
  const double ns = (ThreadSeconds() - t0) * 1e9 / double(kRounds * pairs.size());
  benchmark::DoNotOptimize(met);
  return ns;
}

void RunGameFrame(benchmark::State& state, int cells, bool vision) {
  const Layout l = MakeLayout(int(state.range(0)), int(state.range(2)), kSeed, cells);
  GameLevel level(l, int(state.range(1)));
  if (!vision)
    for (size_t g = 0; g < level.cones.size(); ++g) {
      level.cones[g]->set_enabled(false);
      level.zones[g]->set_enabled(false);
      level.cones[g]->GetComponent<hushwing::gameplay::AiSensor>()->set_enabled(false);
    }
  World::Get().RunFrames(600);  // 10 s: every buffer has grown, every guard has turned its corners
  // A caught hero stops, and a frame without its walk is not a player's frame.
  auto* walker = level.hero->gameObject().GetComponent<hushwing::gameplay::PlayerController>();
  bool caught = !walker->enabled();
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
  const double frames = double(state.iterations()), guards = double(level.cones.size());
  const double rays = double(Physics::raycastCount() - raysBefore) / frames;
  state.counters["us_per_frame"] = us;
  state.counters["us_per_guard"] = us / guards;
  state.counters["rays_per_frame"] = rays;
  state.counters["rays_per_guard"] = rays / guards;
  state.counters["allocs_per_frame"] = double(hushwing::bench::Allocations() - allocsBefore) / frames;
  state.counters["allocating_frames"] = double(framesAllocating) / frames;
  caught |= !walker->enabled();
  state.counters["hero_caught"] = caught;
  state.counters["hero_height"] = level.hero->position().y;  // on the floor, not fallen off it
  if (!vision) return;
  // The last frame's answer, checked against every obstacle in double precision: a faster frame
  // that draws the wrong cones shows here.
  const ExactWorld exact(l);
  const ConeCheck check = CheckCones(level, exact);
  state.counters["cone_vertices"] = double(check.vertices) / guards;
  state.counters["checksum"] = check.checksum;
  state.counters["exact_checksum"] = check.exactChecksum;
  state.counters["hits"] = double(check.hits);
  state.counters["mismatches"] = double(check.mismatches);
  long inReach = 0;
  for (const auto* cone : level.cones) inReach += exact.InReach(glm::dvec3(cone->transform().position()), kRayLen);
  state.counters["in_reach_per_guard"] = double(inReach) / guards;
  // The limit: every ray of the frame makes the exact test of each obstacle whose bounds it
  // crosses before its end (counted on the rays to the fan points), and nothing else.
  const double fanPoints = double(check.vertices) - guards;  // the first vertex is the cone's origin
  const double crossedPerRay = double(check.crossed) / fanPoints, slabNs = NsPerSlabTest(l);
  const double limitUs = crossedPerRay * rays * slabNs * 1e-3;
  state.counters["crossed_per_ray"] = crossedPerRay;
  state.counters["hits_per_ray"] = double(check.hits) / fanPoints;
  state.counters["slab_ns"] = slabNs;
  state.counters["limit_us"] = limitUs;
  state.counters["vs_limit"] = us / limitUs;  // goal: at most 4 at 50 guards
  if (auto it = ReferenceUsPerFrame().find({state.range(0), state.range(2), l.cells}); it != ReferenceUsPerFrame().end())
    state.counters["vs_reference"] = us / it->second;
}

void BM_GameFrame(benchmark::State& state) { RunGameFrame(state, kCells, true); }
void BM_GameFrameFloorGrows(benchmark::State& state) { RunGameFrame(state, int(state.range(3)), true); }
// Everything but the guards' eyes: the frame's fixed cost.
void BM_GameFrameWithoutVision(benchmark::State& state) { RunGameFrame(state, kCells, false); }

// Every cone's vertices, normals and triangles, bit for bit, over 150 frames after the warm-up,
// folded into one hash: a change that should leave the cones alone must leave this alone.
// Args: guards, seed.
void BM_ConeHash(benchmark::State& state) {
  uint64_t hash = 1469598103934665603ull;
  auto fold = [&](const void* p, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) hash = (hash ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
  };
  for (auto _ : state) {
    const Layout l = MakeLayout(int(state.range(0)), 200, uint64_t(state.range(1)));
    GameLevel level(l, 91);
    World::Get().RunFrames(60);
    for (int f = 0; f < 150; ++f) {
      World::Get().Frame();
      for (const auto* cone : level.cones) {
        const Mesh& mesh = *cone->viewMesh;
        fold(mesh.vertices().data(), mesh.vertices().size() * sizeof(glm::vec3));
        fold(mesh.normals().data(), mesh.normals().size() * sizeof(glm::vec3));
        const size_t triangles = mesh.triangles().size();
        fold(&triangles, sizeof triangles);
        fold(mesh.triangles().data(), triangles * sizeof(int));
      }
    }
  }
  state.counters["hash_hi"] = double(hash >> 32);
  state.counters["hash_lo"] = double(hash & 0xffffffffu);
}

// Allocations from the first frame after the level's start on, over many frames, sightings
// included. Between counted frames the hero is set down in front of one guard after another,
// inside its cell and on the layer the guards look at, and stood up again if a guard caught it
// (the catch puts the bird on a layer no eye sees and stops its controller): every guard sees it,
// the first time and on later rounds, and runs its kill sequence (triggers, a sound, the button)
// inside the counted frames.
// Args: guards, frames.
void BM_GameFrameAllocations(benchmark::State& state) {
  const Layout l = MakeLayout(int(state.range(0)), 200);
  GameLevel level(l, 91);
  // The level starts: Awake, OnEnable and Start, the first steps, still bodies settled into the
  // ray index. Nobody sees the hero in this second.
  World::Get().RunFrames(60);
  constexpr int64_t kFramesPerGuard = 30;  // the zone looks every 0.2 s: two or three looks
  std::vector<char> sawHero(level.zones.size(), 0), seeing(level.zones.size(), 0);
  long allocating = 0, allocations = 0, sightings = 0;
  for (auto _ : state) {
    for (int64_t f = 0; f < state.range(1); ++f) {
      if (f % kFramesPerGuard == 0) {
        const auto& eyes = level.cones[size_t(f / kFramesPerGuard) % level.cones.size()]->transform();
        glm::vec3 at = eyes.position() + eyes.forward() * 0.6f;
        at.y = level.hero->position().y;
        level.hero->set_position(at);
        GameObject& bird = level.hero->gameObject();
        bird.set_layer(kHeroLayer);
        bird.set_tag("Player");
        bird.GetComponent<hushwing::gameplay::PlayerController>()->set_enabled(true);
      }
      const long before = hushwing::bench::Allocations();
      World::Get().Frame();
      const long made = hushwing::bench::Allocations() - before;
      allocating += made != 0;
      allocations += made;
      for (size_t g = 0; g < level.zones.size(); ++g) {
        const bool sees = level.zones[g]->canSeePlayer;
        sightings += sees && !seeing[g];
        seeing[g] = sees;
        sawHero[g] |= sees;
      }
    }
  }
  state.counters["frames"] = double(state.range(1));
  state.counters["allocating_frames"] = double(allocating);
  state.counters["allocations"] = double(allocations);
  state.counters["sightings"] = double(sightings);
  state.counters["guards_that_saw_the_hero"] = double(std::count(sawHero.begin(), sawHero.end(), 1));
}

// The shared workload (10 and 50 guards), then the scaling runs: more guards, more obstacles.
void VisionWorlds(benchmark::internal::Benchmark* b) {
  for (int guards : {1, 10, 50, 200, 1000}) b->Args({guards, 91, 200});
  for (int obstacles : {2000, 20000}) b->Args({50, 91, obstacles});
  b->Unit(benchmark::kMicrosecond);
}

// More obstacles on a floor grown with them, at the shared world's density (200 in 20 x 20
// cells): size apart from density.
void FloorGrows(benchmark::internal::Benchmark* b) {
  b->Args({50, 91, 200, 20})->Args({50, 91, 2000, 64})->Args({50, 91, 20000, 200})->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_VisionReferenceBullet)->Apply(VisionWorlds);
BENCHMARK(BM_GameFrame)->Apply(VisionWorlds);
BENCHMARK(BM_VisionReferenceBulletFloorGrows)->Apply(FloorGrows);
BENCHMARK(BM_GameFrameFloorGrows)->Apply(FloorGrows);
BENCHMARK(BM_GameFrameWithoutVision)->Args({1, 91, 200})->Args({50, 91, 200})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConeHash)
    ->ArgsProduct({{1, 10, 50, 200}, {12345, 777, 4242}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFrameAllocations)->Args({10, 100000})->Args({50, 20000})->Iterations(1)->Unit(benchmark::kMillisecond);
