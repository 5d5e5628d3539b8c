// The guards' vision-cone workload, twice over the same world: straight on Bullet's collision
// world (btCollisionWorld::rayTest, the reference figure) and through our physics facade.
//
// The world and schedule are fixed: a 40 x 40 floor split into 20 x 20 cells of 2 x 2, shuffled
// by a fixed LCG; the first cell holds the hero (sphere 0.4), the next G the guards, the next N
// the obstacles (turned boxes). Each frame every guard casts R rays over a 90-degree fan, 8 long,
// against the obstacles; every 12th frame, staggered by guard, an overlap sphere of radius 8 and a
// line of sight to the hero. Run both in one process to compare them; the facade benchmark then
// reports its speed-up over the reference. BM_VisionAgreement runs F frames on each and counts
// the queries on which each departs from the exact answer (double precision, every box tested).
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/vision_bullet_scene.h"
#include "bench/vision_exact.h"
#include "bench/vision_workload.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace {

using namespace engine;

using namespace hushwing::bench::vision;

constexpr int kHz = 60;
// Layers 0, 1 and 2: the masks are the reference's filter groups 1, 2 and 4.
constexpr int kFloorLayer = 0, kObstacleLayer = 1, kHeroLayer = 2;
constexpr int kObstacleMask = 1 << kObstacleLayer, kSightMask = kObstacleMask | (1 << kHeroLayer);

struct Checksums {
  long hits = 0, overlaps = 0, seen = 0, rays = 0;
  double fracSum = 0.0;
};

// One frame of the workload over any ray / overlap / sight implementation.
template <typename Queries>
void RunFrame(Queries& w, const Layout& l, int rays, int frame, Checksums& sum) {
  const double t = double(frame) / kHz;
  const double step = rays > 1 ? kFan / (rays - 1) : 0.0;
  for (size_t g = 0; g < l.guards.size(); ++g) {
    const glm::vec3 o = l.guards[g];
    const double yaw = l.yaw0[g] + l.turn[g] * kTurn * t;
    const double a0 = rays > 1 ? yaw - kFan * 0.5 : yaw;
    for (int i = 0; i < rays; ++i) {
      const double a = a0 + step * i;
      float dist;
      if (w.Ray(o, glm::vec3(float(std::cos(a)), 0.0f, float(std::sin(a))), dist)) {
        ++sum.hits;
        sum.fracSum += dist / kRayLen;
      }
    }
    sum.rays += rays;
    if ((frame + int(g)) % kSlowEvery == 0) {
      sum.overlaps += w.Overlap(o);
      sum.seen += w.SeesHero(o) ? 1 : 0;
      ++sum.rays;
    }
  }
}

// The reference: Bullet's collision world, no engine on top.
struct BulletWorld : BulletScene {
  unsigned rayFlags = 0;  // btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest for the GJK cast

  explicit BulletWorld(const Layout& l, unsigned flags = 0) : BulletScene(l), rayFlags(flags) {}
  void Settle() {
    for (int i = 0; i < kWarmup; ++i) world.performDiscreteCollisionDetection();
    broadphase.optimize();
  }

  bool Ray(glm::vec3 o, glm::vec3 d, float& dist) {
    const btVector3 from = Bt(o), to = Bt(o + d * float(kRayLen));
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
    cb.m_collisionFilterMask = kObstacleMask;
    cb.m_flags = rayFlags;
    world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    dist = from.distance(cb.m_hitPointWorld);
    return true;
  }
  int Overlap(glm::vec3 o) {
    CountContacts cc;
    cc.m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
    cc.m_collisionFilterMask = kSightMask;
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(o)));
    world.contactTest(&query, cc);
    return cc.count;
  }
  bool SeesHero(glm::vec3 o) {
    const btVector3 from = Bt(o);
    btCollisionWorld::ClosestRayResultCallback cb(from, heroPos);
    cb.m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
    cb.m_collisionFilterMask = kSightMask;
    cb.m_flags = rayFlags;
    world.rayTest(from, heroPos, cb);
    return cb.hasHit() && cb.m_collisionObject == hero;
  }
};

// The same world as engine objects with colliders, queried through Physics.
struct FacadeWorld {
  Ref<Collider> hero;
  glm::vec3 heroPos;
  std::array<Ref<Collider>, 128> found;

  explicit FacadeWorld(const Layout& l) {
    World::Reset();
    auto add = [](glm::vec3 pos, double yaw, int layer) -> GameObject& {
      GameObject& go = GameObject::Create("body");
      go.set_layer(layer);
      go.transform().SetPositionAndRotation(pos, glm::angleAxis(float(yaw), glm::vec3(0, 1, 0)));
      return go;
    };
    add({0, -0.5f, 0}, 0.0, kFloorLayer).AddComponent<BoxCollider>().size = {float(2 * l.half), 1, float(2 * l.half)};
    heroPos = l.hero;
    auto& sphere = add(l.hero, 0.0, kHeroLayer).AddComponent<SphereCollider>();
    sphere.radius = float(kHeroR);
    hero = &sphere;
    for (const Obstacle& o : l.obstacles)
      add(o.center, o.yaw, kObstacleLayer).AddComponent<BoxCollider>().size = o.half * 2.0f;
    Physics::SyncTransforms();
    World::Get().RunFrames(60);  // a second of steps: the still bodies settle into the ray index
  }
  ~FacadeWorld() { World::Reset(); }

  bool Ray(glm::vec3 o, glm::vec3 d, float& dist) {
    RaycastHit hit;
    if (!Physics::Raycast(o, d, hit, float(kRayLen), kObstacleMask)) return false;
    dist = hit.distance;
    return true;
  }
  int Overlap(glm::vec3 o) { return Physics::OverlapSphereNonAlloc(o, float(kSphereR), found, kSightMask); }
  bool SeesHero(glm::vec3 o) {
    RaycastHit hit;
    return Physics::Linecast(o, heroPos, hit, kSightMask) && hit.collider == hero;
  }
};

// The reference's time per ray by guard count, for the facade run that follows it.
std::map<int64_t, double>& ReferenceNsPerRay() {
  static std::map<int64_t, double> ns;
  return ns;
}

template <typename W>
double RunWorkload(benchmark::State& state, W& w, const Layout& l) {
  const int rays = int(state.range(1));
  Checksums sum;
  int frame = 0;
  for (; frame < kWarmup; ++frame) RunFrame(w, l, rays, frame, sum);
  sum = {};
  const long allocsBefore = hushwing::bench::Allocations();
  const double t0 = ThreadSeconds();
  for (auto _ : state) RunFrame(w, l, rays, frame++, sum);
  const double seconds = ThreadSeconds() - t0;
  const double frames = double(state.iterations());
  const double nsPerRay = seconds * 1e9 / double(sum.rays);
  state.counters["allocs_per_frame"] = double(hushwing::bench::Allocations() - allocsBefore) / frames;
  state.counters["rays_per_frame"] = double(sum.rays) / frames;
  state.counters["ns_per_ray"] = nsPerRay;
  state.counters["hit_rate"] = double(sum.hits) / double(sum.rays);
  return nsPerRay;
}

// Args: guards, rays per fan, obstacles.
void BM_VisionBulletRayTest(benchmark::State& state) {
  const Layout l = MakeLayout(int(state.range(0)), int(state.range(2)));
  BulletWorld w(l);
  w.Settle();
  ReferenceNsPerRay()[state.range(0)] = RunWorkload(state, w, l);
}

void BM_VisionFacade(benchmark::State& state) {
  const Layout l = MakeLayout(int(state.range(0)), int(state.range(2)));
  FacadeWorld w(l);
  const double ns = RunWorkload(state, w, l);
  if (auto it = ReferenceNsPerRay().find(state.range(0)); it != ReferenceNsPerRay().end())
    state.counters["speedup_vs_bullet"] = it->second / ns;
}

// Physics::Raycast alone on the workload's rays: a frame's fans worked out once (in double, as
// RunFrame does), then cast over and over, so the figure holds the ray and none of the set-up.
void BM_VisionSingleRays(benchmark::State& state) {
  const Layout l = MakeLayout(int(state.range(0)), int(state.range(2)));
  FacadeWorld w(l);
  const int rays = int(state.range(1));
  struct Ray {
    glm::vec3 origin, direction;
  };
  std::vector<Ray> frame;
  const double step = rays > 1 ? kFan / (rays - 1) : 0.0;
  for (size_t g = 0; g < l.guards.size(); ++g) {
    const double a0 = rays > 1 ? l.yaw0[g] - kFan * 0.5 : l.yaw0[g];
    for (int i = 0; i < rays; ++i)
      frame.push_back({l.guards[g], glm::vec3(float(std::cos(a0 + step * i)), 0.0f, float(std::sin(a0 + step * i)))});
  }
  long hits = 0;
  for (auto _ : state)
    for (const Ray& r : frame) {
      RaycastHit hit;
      hits += Physics::Raycast(r.origin, r.direction, hit, float(kRayLen), kObstacleMask);
    }
  const double cast = double(state.iterations()) * double(frame.size());
  state.counters["ns_per_ray"] = benchmark::Counter(cast, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["hit_rate"] = double(hits) / cast;
}

// Compares one implementation with the exact answer, query by query.
template <typename W>
struct Judged {
  W& w;
  ExactWorld& exact;
  long mismatches = 0;
  double maxGap = 0.0;
  bool Ray(glm::vec3 o, glm::vec3 d, float& dist) {
    float de = 0.0f;
    const bool he = exact.Ray(o, d, de), hw = w.Ray(o, d, dist);
    if (he != hw)
      ++mismatches;
    else if (he)
      maxGap = std::max(maxGap, double(std::abs(de - dist)));
    return hw;
  }
  int Overlap(glm::vec3 o) {
    const int e = exact.Overlap(o), n = w.Overlap(o);
    mismatches += e != n;
    return n;
  }
  bool SeesHero(glm::vec3 o) {
    const bool e = exact.SeesHero(o), s = w.SeesHero(o);
    mismatches += e != s;
    return s;
  }
};

// F frames on every implementation: the checksums of each (comparable with the reference's own
// printout), and the queries on which each departs from the exact answer.
void BM_VisionAgreement(benchmark::State& state) {
  const int rays = int(state.range(1)), frames = int(state.range(3));
  const Layout l = MakeLayout(int(state.range(0)), int(state.range(2)));
  ExactWorld exact(l);
  BulletWorld bullet(l), bulletGjk(l, btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest);
  bullet.Settle();
  bulletGjk.Settle();
  FacadeWorld ours(l);
  for (auto _ : state) {
    Judged<BulletWorld> jb{bullet, exact}, jg{bulletGjk, exact};
    Judged<FacadeWorld> jf{ours, exact};
    Checksums cb, cg, cf, ce;
    for (int f = kWarmup; f < kWarmup + frames; ++f) {
      RunFrame(jb, l, rays, f, cb);
      RunFrame(jg, l, rays, f, cg);
      RunFrame(jf, l, rays, f, cf);
      RunFrame(exact, l, rays, f, ce);
    }
    state.counters["exact_hits"] = double(ce.hits);
    state.counters["hits"] = double(cf.hits);
    state.counters["bullet_hits"] = double(cb.hits);
    state.counters["bullet_gjk_hits"] = double(cg.hits);
    state.counters["overlaps"] = double(cf.overlaps);
    state.counters["seen"] = double(cf.seen);
    state.counters["mismatches"] = double(jf.mismatches);
    state.counters["max_hit_gap"] = jf.maxGap;
    state.counters["bullet_mismatches"] = double(jb.mismatches);
    state.counters["bullet_max_hit_gap"] = jb.maxGap;
    state.counters["bullet_gjk_mismatches"] = double(jg.mismatches);
  }
}

// The buffer form of the overlap query, alone: it must not allocate.
void BM_OverlapSphereNonAlloc(benchmark::State& state) {
  const Layout l = MakeLayout(10, 200);
  FacadeWorld w(l);
  size_t g = 0;
  long found = 0;
  const long before = hushwing::bench::Allocations();
  for (auto _ : state) {
    found += w.Overlap(l.guards[g]);
    g = (g + 1) % l.guards.size();
  }
  state.counters["allocs_per_query"] = double(hushwing::bench::Allocations() - before) / double(state.iterations());
  state.counters["found_per_query"] = double(found) / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_VisionBulletRayTest)->Args({10, 91, 200})->Args({50, 91, 200})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisionFacade)->Args({10, 91, 200})->Args({50, 91, 200})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisionSingleRays)->Args({10, 91, 200})->Args({50, 91, 200})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisionAgreement)->Args({10, 91, 200, 400})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapSphereNonAlloc);
