#include "engine/physics/ray_fan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/physics/physics_world.h"

namespace engine {

namespace {

float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Directions in a row are read four at a time, as twelve floats.
static_assert(sizeof(glm::vec3) == 3 * sizeof(float));


// Four floats side by side and the masks their comparisons give. Every operation rounds as the
// scalar one does, so a lane computes exactly what the scalar code computes for its ray.
#if defined(__SSE2__)
struct F4 {
  __m128 v;
};
struct M4 {
  __m128 v;
};
inline F4 Splat(float x) { return {_mm_set1_ps(x)}; }
inline F4 Load(const float* p) { return {_mm_load_ps(p)}; }
inline F4 LoadUnaligned(const float* p) { return {_mm_loadu_ps(p)}; }
inline void Store(float* p, F4 a) { _mm_store_ps(p, a.v); }
inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline F4 operator/(F4 a, F4 b) { return {_mm_div_ps(a.v, b.v)}; }
inline F4 Sqrt(F4 a) { return {_mm_sqrt_ps(a.v)}; }
inline F4 Abs(F4 a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
inline F4 Max(F4 a, F4 b) { return {_mm_max_ps(a.v, b.v)}; }
inline F4 Min(F4 a, F4 b) { return {_mm_min_ps(a.v, b.v)}; }
// The lanes whose bits are set in the low four bits of `bits`.
inline M4 LanesOf(int bits) {
  const __m128i each = _mm_set_epi32(8, 4, 2, 1);
  return {_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(bits), each), each))};
}
// Four directions in a row, taken apart into their x, y and z.
inline void LoadRow(const glm::vec3* p, F4& x, F4& y, F4& z) {
  const float* f = &p->x;
  const __m128 a = _mm_loadu_ps(f), b = _mm_loadu_ps(f + 4), c = _mm_loadu_ps(f + 8);  // x0 y0 z0 x1, y1 z1 x2 y2, z2 x3 y3 z3
  x.v = _mm_shuffle_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 0, 0)), _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)),
                       _MM_SHUFFLE(2, 0, 2, 0));
  y.v = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)), _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)),
                       _MM_SHUFFLE(2, 0, 2, 0));
  z.v = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)), _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)),
                       _MM_SHUFFLE(2, 0, 2, 0));
}  // a > b ? a : b, so std::max(x, y) is Max(y, x)
inline M4 operator<(F4 a, F4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline M4 operator<=(F4 a, F4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
inline M4 operator>(F4 a, F4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
inline M4 operator>=(F4 a, F4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
inline M4 operator==(F4 a, F4 b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
inline M4 operator&(M4 a, M4 b) { return {_mm_and_ps(a.v, b.v)}; }
inline M4 operator|(M4 a, M4 b) { return {_mm_or_ps(a.v, b.v)}; }
inline M4 AndNot(M4 a, M4 b) { return {_mm_andnot_ps(b.v, a.v)}; }  // a and not b
inline M4 None() { return {_mm_setzero_ps()}; }
inline F4 Select(M4 m, F4 a, F4 b) { return {_mm_or_ps(_mm_and_ps(m.v, a.v), _mm_andnot_ps(m.v, b.v))}; }
inline int Bits(M4 m) { return _mm_movemask_ps(m.v); }
#else
struct F4 {
  float v[4];
};
struct M4 {
  bool v[4];
};
template <typename Op>
inline F4 Each(F4 a, F4 b, Op op) {
  return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}
template <typename Op>
inline M4 Test(F4 a, F4 b, Op op) {
  return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}
inline F4 Splat(float x) { return {{x, x, x, x}}; }
inline F4 Load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline F4 LoadUnaligned(const float* p) { return Load(p); }
inline void Store(float* p, F4 a) { std::copy(a.v, a.v + 4, p); }
inline F4 operator+(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x + y; }); }
inline F4 operator-(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x - y; }); }
inline F4 operator*(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x * y; }); }
inline F4 operator/(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x / y; }); }
inline F4 Sqrt(F4 a) { return {{std::sqrt(a.v[0]), std::sqrt(a.v[1]), std::sqrt(a.v[2]), std::sqrt(a.v[3])}}; }
inline F4 Abs(F4 a) { return {{std::abs(a.v[0]), std::abs(a.v[1]), std::abs(a.v[2]), std::abs(a.v[3])}}; }
inline F4 Max(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x > y ? x : y; }); }
inline F4 Min(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x < y ? x : y; }); }
inline M4 LanesOf(int bits) { return {{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0}}; }
inline void LoadRow(const glm::vec3* p, F4& x, F4& y, F4& z) {
  x = {{p[0].x, p[1].x, p[2].x, p[3].x}}, y = {{p[0].y, p[1].y, p[2].y, p[3].y}}, z = {{p[0].z, p[1].z, p[2].z, p[3].z}};
}
inline M4 operator<(F4 a, F4 b) { return Test(a, b, [](float x, float y) { return x < y; }); }
inline M4 operator<=(F4 a, F4 b) { return Test(a, b, [](float x, float y) { return x <= y; }); }
inline M4 operator>(F4 a, F4 b) { return Test(a, b, [](float x, float y) { return x > y; }); }
inline M4 operator>=(F4 a, F4 b) { return Test(a, b, [](float x, float y) { return x >= y; }); }
inline M4 operator==(F4 a, F4 b) { return Test(a, b, [](float x, float y) { return x == y; }); }
inline M4 operator&(M4 a, M4 b) { return {{a.v[0] && b.v[0], a.v[1] && b.v[1], a.v[2] && b.v[2], a.v[3] && b.v[3]}}; }
inline M4 operator|(M4 a, M4 b) { return {{a.v[0] || b.v[0], a.v[1] || b.v[1], a.v[2] || b.v[2], a.v[3] || b.v[3]}}; }
inline M4 AndNot(M4 a, M4 b) { return {{a.v[0] && !b.v[0], a.v[1] && !b.v[1], a.v[2] && !b.v[2], a.v[3] && !b.v[3]}}; }
inline M4 None() { return {}; }
inline F4 Select(M4 m, F4 a, F4 b) {
  return {{m.v[0] ? a.v[0] : b.v[0], m.v[1] ? a.v[1] : b.v[1], m.v[2] ? a.v[2] : b.v[2], m.v[3] ? a.v[3] : b.v[3]}};
}
inline int Bits(M4 m) { return m.v[0] | m.v[1] << 1 | m.v[2] << 2 | m.v[3] << 3; }
#endif

// From a point to the nearest point of a leaf's bounds; zero inside them.
float DistanceToBounds(const RayIndex::Leaf& leaf, glm::vec3 p) {
  return glm::length(glm::max(glm::max(leaf.lo - p, p - leaf.hi), 0.0f));
}

// Rays per pass of a batch over the gathered colliders: the rays' state stays in the cache.
constexpr int kChunk = 128;

}  // namespace

void RayFan::Gather(glm::vec3 origin, float reach, int layerMask, QueryTriggerInteraction triggers) {
  GatherBetween(origin, reach, glm::vec3(0.0f), glm::vec3(0.0f), layerMask, triggers);
}

void RayFan::GatherBetween(glm::vec3 origin, float reach, glm::vec3 a, glm::vec3 b, int layerMask,
                           QueryTriggerInteraction triggers) {
  const glm::vec3 lastOrigin = origin_, lastA = aimA_, lastB = aimB_;
  origin_ = origin;
  aimA_ = a, aimB_ = b;
  reach_ = std::min(reach, 1e6f);
  layerMask_ = layerMask;
  PhysicsWorld& world = PhysicsWorld::Get();
  hitTriggers_ = triggers == QueryTriggerInteraction::Collide ||
                 (triggers == QueryTriggerInteraction::UseGlobal && world.queriesHitTriggers);
  if (!IsFinite(origin) || !(reach_ > 0.0f)) {
    near_.clear();
    cull_.clear();
    leaves_.clear();
    stillVersion_ = 0;
    setUp_ = false;
    return;
  }
  // A box within the reach of this origin is within the reach plus the margin of the kept one:
  // the kept leaves hold every still body in reach, and the distance test below drops the rest.
  const float margin = reach_ * kStillMargin;
  if (stillVersion_ != world.stillVersion() || layerMask != keptMask_ || hitTriggers_ != keptTriggers_ ||
      reach_ != stillReach_ || !(glm::length(origin - stillOrigin_) <= margin)) {
    leaves_.clear();
    world.GatherStill(origin, reach_ + margin, layerMask, hitTriggers_, leaves_);
    // That is a cube: what lies further than the reach plus the margin from here is out of reach
    // of every origin the kept leaves serve, and need not be looked at again each gather.
    const float within = (reach_ + margin) * (1.0f + 1e-5f);
    leaves_.erase(std::remove_if(leaves_.begin(), leaves_.end(),
                                 [&](const RayIndex::Leaf& leaf) {
                                   return DistanceToBounds(leaf, origin) > within;
                                 }),
                  leaves_.end());
    still_ = leaves_.size();
    boundsFrom_ = 0;
    stillVersion_ = world.stillVersion();
    stillOrigin_ = origin;
    stillReach_ = reach_;
    keptMask_ = layerMask;
    keptTriggers_ = hitTriggers_;
    setUp_ = false;
  }
  leaves_.resize(still_);
  world.GatherLoose(origin, reach_, layerMask, hitTriggers_, leaves_);
  // Not moved at all, the same still leaves and no loose ones, now or last time: the set-up
  // below would come out the same.
  if (setUp_ && leaves_.size() == still_ && std::memcmp(&origin, &lastOrigin, sizeof origin) == 0 &&
      std::memcmp(&a, &lastA, sizeof a) == 0 && std::memcmp(&b, &lastB, sizeof b) == 0)
    return;
  setUp_ = leaves_.size() == still_;
  near_.clear();
  cull_.clear();
  // Seen from above, the rays lie where cross(a, d) >= 0 and cross(d, b) >= 0 once a turns
  // counter-clockwise to b: a collider wholly on the far side of either edge is out of their way.
  // Directions in line cull nothing.
  glm::vec2 aimA(a.x, a.z), aimB(b.x, b.z);
  if (Cross(aimA, aimB) < 0.0f) std::swap(aimA, aimB);
  const bool aimed = Cross(aimA, aimB) > 0.0f;
  const glm::vec2 normalA(-aimA.y, aimA.x), normalB(aimB.y, -aimB.x);
  // First where each leaf's bounds begin and whether any ray can meet it, kept without a branch
  // (which of them stays is anybody's guess); then the set-up of those that stay, nearest first.
  FillBounds();
  reached_.resize(bounds_.size() * 4);
  size_t reached = 0;
  const F4 ox = Splat(origin.x), oy = Splat(origin.y), oz = Splat(origin.z), zero = Splat(0.0f), half = Splat(0.5f);
  const F4 within = Splat(reach_);
  // The farthest a leaf's flat bounds reach along a wedge edge's normal n, beyond the edge.
  auto farthest = [&](glm::vec2 n, F4 midX, F4 midZ, F4 extentX, F4 extentZ) {
    return Splat(n.x) * midX + Splat(n.y) * midZ + Splat(std::abs(n.x)) * extentX + Splat(std::abs(n.y)) * extentZ;
  };
  for (size_t g = 0; g < bounds_.size(); ++g) {
    const Bounds& bb = bounds_[g];
    const F4 loX = Load(bb.loX), loY = Load(bb.loY), loZ = Load(bb.loZ), hiX = Load(bb.hiX), hiY = Load(bb.hiY),
             hiZ = Load(bb.hiZ);
    // As DistanceToBounds() reckons it.
    const F4 x = Max(zero, Max(ox - hiX, loX - ox)), y = Max(zero, Max(oy - hiY, loY - oy)),
             z = Max(zero, Max(oz - hiZ, loZ - oz));
    const F4 t = Sqrt(x * x + y * y + z * z);
    M4 keep = t <= within;  // in the gathered cube, but maybe out of every ray's reach
    if (aimed) {
      const F4 lx = loX - ox, lz = loZ - oz, hx = hiX - ox, hz = hiZ - oz;
      const F4 midX = (lx + hx) * half, midZ = (lz + hz) * half, extentX = (hx - lx) * half, extentZ = (hz - lz) * half;
      // Far more than the rays' own rounding: culling too little costs time, too much answers.
      const F4 slack = Splat(1e-4f) * (Abs(midX) + Abs(midZ) + extentX + extentZ), least = zero - slack;
      keep = keep & (farthest(normalA, midX, midZ, extentX, extentZ) >= least) &
             (farthest(normalB, midX, midZ, extentX, extentZ) >= least);
    }
    // Which leaves stay is anybody's guess: each is written, and the count advances past those kept.
    alignas(16) float ts[4];
    Store(ts, t);
    const int bits = Bits(keep);
    for (int lane = 0; lane < 4; ++lane) {
      reached_[reached] = {ts[lane], uint32_t(4 * g + size_t(lane))};
      reached += size_t(bits >> lane & 1);
    }
  }
  std::sort(reached_.begin(), reached_.begin() + ptrdiff_t(reached),
            [](const Reached& x, const Reached& y) { return x.t < y.t; });
  // The set-up of the leaves that stay, four at a time, in that order: near_[k] and lane k % 4 of
  // cull_[k / 4]. The last group's filling repeats the last leaf and is then marked as reaching
  // nothing.
  near_.resize(reached);
  cull_.resize((reached + 3) / 4);
  const F4 inf = Splat(INFINITY);
  for (size_t g = 0; g < cull_.size(); ++g) {
    alignas(16) float lx[4], ly[4], lz[4], hx[4], hy[4], hz[4], ts[4];
    for (int lane = 0; lane < 4; ++lane) {
      const Reached& r = reached_[std::min(4 * g + size_t(lane), reached - 1)];
      const Bounds& bb = bounds_[r.leaf / 4];
      const size_t j = r.leaf % 4;
      lx[lane] = bb.loX[j], ly[lane] = bb.loY[j], lz[lane] = bb.loZ[j];
      hx[lane] = bb.hiX[j], hy[lane] = bb.hiY[j], hz[lane] = bb.hiZ[j];
      ts[lane] = r.t;
    }
    const F4 loY = Load(ly), hiY = Load(hy);
    const F4 lox = Load(lx) - ox, loy = loY - oy, loz = Load(lz) - oz, hix = Load(hx) - ox, hiy = hiY - oy,
             hiz = Load(hz) - oz;
    // The wedge of bounds grown a little: it only culls, and rounding must not cull a ray that
    // touches the bounds. glm::max(a, b) takes b only where a < b: Max(b, a).
    const F4 mx = Max(Abs(hix), Abs(lox)), my = Max(Abs(hiy), Abs(loy)), mz = Max(Abs(hiz), Abs(loz));
    const F4 pad = Splat(1e-3f) + Splat(1e-5f) * Sqrt(mx * mx + my * my + mz * mz);
    const F4 ax = lox - pad, az = loz - pad, bx = hix + pad, bz = hiz + pad;
    // The wedge of directions from the origin that reach the rectangle ax..bx, az..bz seen from
    // above: the two corners every other corner lies between, zero vectors from inside it.
    const M4 inside = (ax <= zero) & (bx >= zero) & (az <= zero) & (bz >= zero);
    F4 fromX = ax, fromZ = az, toX = ax, toZ = az;
    auto corner = [&](F4 cx, F4 cz) {  // clockwise of `from`, counter-clockwise of `to`
      const M4 clockwise = cx * fromZ - cz * fromX > zero, counter = toX * cz - toZ * cx > zero;
      fromX = Select(clockwise, cx, fromX), fromZ = Select(clockwise, cz, fromZ);
      toX = Select(counter, cx, toX), toZ = Select(counter, cz, toZ);
    };
    corner(ax, az), corner(bx, az), corner(bx, bz), corner(ax, bz);
    fromX = Select(inside, zero, fromX), fromZ = Select(inside, zero, fromZ);
    toX = Select(inside, zero, toX), toZ = Select(inside, zero, toZ);
    alignas(16) float fx[4], fz[4], tx[4], tz[4];
    Store(fx, fromX), Store(fz, fromZ), Store(tx, toX), Store(tz, toZ);
    const int lanes = int(std::min<size_t>(4, reached - 4 * g));
    for (int lane = 0; lane < lanes; ++lane) {
      const size_t k = 4 * g + size_t(lane);
      const RayIndex::Leaf& leaf = leaves_[reached_[k].leaf];
      Near& n = near_[k];
      n.t = ts[lane];
      n.from = {fx[lane], fz[lane]}, n.to = {tx[lane], tz[lane]};
      n.box = leaf.box;
      n.upright = leaf.box && leaf.axes[1].x == 0.0f && leaf.axes[1].z == 0.0f;
      n.levelMiss = origin.y < ly[lane] || origin.y > hy[lane];
      if (leaf.box) {
        n.axes = leaf.axes;
        n.SetFrom(BoxFrameOf(leaf.axes, origin - leaf.center), leaf.half);
      } else {
        // Read, not used, where a batch sets up its slabs before it knows the shape.
        n.axes = glm::mat3(1.0f);
        static_cast<detail::SlabFaces&>(n) = detail::SlabFaces{};
      }
      n.leaf = reached_[k].leaf;
    }
    // The filling reaches nothing and culls nothing.
    const M4 real = LanesOf((1 << lanes) - 1);
    const F4 t = Select(real, Load(ts), inf);
    Cull& c = cull_[g];
    Store(c.t, t);
    Store(c.levelT, Select(AndNot(real, (oy < loY) | (oy > hiY)), t, inf));
    Store(c.fromX, Select(real, fromX, zero)), Store(c.fromZ, Select(real, fromZ, zero));
    Store(c.toX, Select(real, toX, zero)), Store(c.toZ, Select(real, toZ, zero));
    Store(c.slack, Select(real, Splat(-1e-4f) * (Abs(fromX) + Abs(fromZ) + Abs(toX) + Abs(toZ)), zero));
  }
}

void RayFan::FillBounds() {
  bounds_.resize((leaves_.size() + 3) / 4);
  for (size_t k = boundsFrom_; k < bounds_.size() * 4; ++k) {
    Bounds& b = bounds_[k / 4];
    const size_t j = k % 4;
    // The filling lies beyond every reach.
    const glm::vec3 lo = k < leaves_.size() ? leaves_[k].lo : glm::vec3(INFINITY);
    const glm::vec3 hi = k < leaves_.size() ? leaves_[k].hi : glm::vec3(-INFINITY);
    b.loX[j] = lo.x, b.loY[j] = lo.y, b.loZ[j] = lo.z;
    b.hiX[j] = hi.x, b.hiY[j] = hi.y, b.hiZ[j] = hi.z;
  }
  faces_.resize(leaves_.size() * kFaceSlots);
  for (size_t k = boundsFrom_; k < leaves_.size(); ++k) {
    const RayIndex::Leaf& leaf = leaves_[k];
    glm::vec3* faces = &faces_[k * kFaceSlots];
    if (leaf.box)
      for (int i = 0; i < 3; ++i) faces[2 * i] = leaf.axes[i], faces[2 * i + 1] = -leaf.axes[i];
  }
  boundsFrom_ = still_;
}

bool RayFan::Raycast(glm::vec3 direction, RaycastHit& hit, float maxDistance) const {
  PhysicsWorld::Get().raycastCount++;
  RayBest best{0.0f};
  glm::vec3 unit;
  if (!Nearest(direction, maxDistance, Among{}, best, unit)) return false;
  hit.distance = best.best;
  hit.point = origin_ + unit * best.best;
  hit.normal = best.normal;
  hit.collider = best.body->owner;
  return true;
}

RayFan::Among RayFan::Between(glm::vec3 a, glm::vec3 b) const {
  Among among;
  if (near_.size() > 128) return among;
  // A wedge edge that both directions turn away from, every direction between them turns away
  // from too: the cross product is linear.
  among.all = false;
  const F4 ax = Splat(a.x), az = Splat(a.z), bx = Splat(b.x), bz = Splat(b.z);
  for (size_t g = 0; g < cull_.size(); ++g) {
    const Cull& c = cull_[g];
    const F4 fromX = Load(c.fromX), fromZ = Load(c.fromZ), toX = Load(c.toX), toZ = Load(c.toZ), slack = Load(c.slack);
    const M4 afterFrom = (fromX * az - fromZ * ax >= slack) | (fromX * bz - fromZ * bx >= slack);
    const M4 beforeTo = (ax * toZ - az * toX >= slack) | (bx * toZ - bz * toX >= slack);
    among.bits[g / 16] |= uint64_t(Bits(afterFrom & beforeTo)) << (4 * (g % 16));
  }
  // The filling of the last group is no collider.
  if (near_.size() < 128) among.bits[near_.size() / 64] &= (uint64_t(1) << (near_.size() % 64)) - 1;
  return among;
}

bool RayFan::Nearest(glm::vec3 direction, float maxDistance, const Among& among, RayBest& best, glm::vec3& unit) const {
  // A gather from an origin that is not finite keeps no collider: such rays meet nothing.
  const float len = glm::length(direction);
  if (!std::isfinite(len) || len < 1e-12f || !(maxDistance > 0.0f)) return false;
  unit = direction / len;
  best.best = std::min(maxDistance, reach_);
  return NearestAlong(unit, best.best, among, best);
}

bool RayFan::NearestAlong(glm::vec3 unit, float reach, const Among& among, RayBest& best) const {
  // Straight up or down, the flat direction is zero and every collider's wedge holds it.
  const F4 dx = Splat(unit.x), dz = Splat(unit.z), zero = Splat(0.0f);
  const bool level = unit.y == 0.0f;
  auto test = [&](const Near& n) {
    const RayIndex::Leaf& leaf = leaves_[n.leaf];  // read only for other shapes and on a hit
    float t;
    glm::vec3 normal;
    bool met;
    if (!n.box) {
      RayQuery q;
      q.origin = origin_;
      q.direction = unit;
      q.maxDistance = reach;
      q.layerMask = layerMask_;
      q.hitTriggers = hitTriggers_;
      met = RayLeaf(leaf, q, best.best, t, normal);
    } else {
      met = level && n.upright ? detail::RaySlabs<true>(n.axes, n, unit, best.best, t, normal)
                                : detail::RaySlabs<false>(n.axes, n, unit, best.best, t, normal);
    }
    if (met) best.best = t, best.normal = normal, best.body = leaf.body;
  };
  if (among.all) {
    for (size_t g = 0; g < cull_.size(); ++g) {
      const Cull& c = cull_[g];
      if (c.t[0] > best.best) break;  // nearest first: these and all after them start beyond the hit
      const F4 b = Splat(best.best);
      const M4 m = (Load(level ? c.levelT : c.t) <= b) & (Load(c.fromX) * dz - Load(c.fromZ) * dx >= zero) &
                   (dx * Load(c.toZ) - dz * Load(c.toX) >= zero);
      for (int bits = Bits(m); bits; bits &= bits - 1) {
        const Near& n = near_[g * 4 + size_t(__builtin_ctz(unsigned(bits)))];
        if (n.t > best.best) break;
        test(n);
      }
    }
  } else if (among.bits[1] == 0 && (among.bits[0] & (among.bits[0] - 1)) == 0) {
    // One collider or none: its exact test alone answers.
    if (among.bits[0]) test(near_[size_t(__builtin_ctzll(among.bits[0]))]);
  } else {
    // The same tests of the same colliders in the same order, less those the ray cannot meet.
    // Those few lie across the pair's wedge, so a ray between the pair seldom leaves one's
    // wedge: testing that costs more than the exact tests it spares.
    for (size_t word = 0; word < 2; ++word) {
      for (uint64_t bits = among.bits[word]; bits; bits &= bits - 1) {
        const Near& n = near_[64 * word + size_t(__builtin_ctzll(bits))];
        if (n.t > best.best) goto done;
        if (level && n.levelMiss) continue;
        test(n);
      }
    }
  done:;
  }
  return best.body != nullptr;
}

void RayFan::CastOne(glm::vec3 direction, float maxDistance, const Among& among, Hit& out) const {
  RayBest best{0.0f};
  glm::vec3 unit;
  out.hit = Nearest(direction, maxDistance, among, best, unit);
  if (out.hit) out.distance = best.best, out.point = origin_ + unit * best.best, out.normal = best.normal;
}

void RayFan::Raycast(std::span<const glm::vec3> directions, std::span<Hit> out, float maxDistance) const {
  // A few rays cost less one by one than the set-up of a pass over every collider.
  if (directions.size() <= kFewRays) {
    for (size_t i = 0; i < directions.size(); ++i) CastOne(directions[i], maxDistance, Among{}, out[i]);
    PhysicsWorld::Get().raycastCount += directions.size();
    return;
  }
  PhysicsWorld::Get().raycastCount += directions.size();
  for (size_t first = 0; first < directions.size(); first += kChunk)
    CastChunk(directions.data() + first, out.data() + first, int(std::min<size_t>(kChunk, directions.size() - first)),
              maxDistance);
}

void RayFan::Distances(std::span<const float> x, std::span<const float> y, std::span<const float> z,
                       std::span<const Among> among, std::span<float> out, float maxDistance) const {
  PhysicsWorld::Get().raycastCount += among.size();
  const float reach = std::min(maxDistance, reach_);
  if (!(maxDistance > 0.0f)) {
    for (size_t i = 0; i < among.size(); ++i) out[i] = -1.0f;
    return;
  }
  for (size_t i = 0; i < among.size(); ++i) {
    RayBest best{reach};
    out[i] = NearestAlong({x[i], y[i], z[i]}, reach, among[i], best) ? best.best : -1.0f;
  }
}

// The groups of four rays, [first, last], that hold every ray for which a test holds, from the
// test at each group's first ray and at the last ray (bits 0 to groups of `passes`), for rays
// that turn one way by less than half a turn: which side of a line through the origin a ray is
// on changes once at most along them, so those rays make a run from the first ray or one to the
// last, and the change lies in the group before the first of those rays to differ from the
// first. Rounding blurs where it falls only among rays that lie along the line, and none of
// those reaches a collider whose wedge was padded beyond its bounds.
inline void GroupsOf(uint64_t passes, int groups, int& first, int& last) {
  const uint64_t atFirst = passes & 1, differs = passes ^ (0 - atFirst);  // bit g: sample g differs from the first
  if (!(differs >> groups & 1)) {
    first = atFirst ? 0 : groups, last = groups - 1;
    return;
  }
  const int change = __builtin_ctzll(differs) - 1;
  first = atFirst ? 0 : change, last = atFirst ? change : groups - 1;
}

// The rays of one chunk against every gathered collider in turn, four rays to a step; a lane's
// arithmetic is that of the single ray's (Raycast above, RayOrientedBoxFrom).
void RayFan::CastChunk(const glm::vec3* directions, Hit* out, int count, float maxDistance) const {
  // The unit directions, in the caller's order, with a place before the first ray that repeats
  // it and the tail of the last group of four repeating the last ray.
  alignas(16) float unitX[kChunk + 8], unitY[kChunk + 8], unitZ[kChunk + 8];
  float *const ux = unitX + 4, *const uy = unitY + 4, *const uz = unitZ + 4;
  alignas(16) float best[kChunk + 4];
  // The nearest hit so far of each ray: -1 for none, else the slot in faces_ of the face it met
  // (its leaf's kOwnNormal for other shapes than boxes, whose normal is kept in normal).
  alignas(16) float face[kChunk + 4];
  glm::vec3 normal[kChunk];
  const bool usable = maxDistance > 0.0f && IsFinite(origin_);
  if (!usable) {
    for (int i = 0; i < count; ++i) out[i].hit = false;
    return;
  }
  const float reach = std::min(maxDistance, reach_);
  const int groups = (count + 3) / 4;
  // The last group's rays are copied one by one, its tail repeating the last ray: short loops of
  // a count the compiler cannot see become calls to memset and memcpy, which cost more than the
  // few stores they make.
  const int whole = count / 4;
  for (int i = 4 * whole; i < 4 * groups; ++i) {
    const glm::vec3 d = directions[std::min(i, count - 1)];
    ux[i] = d.x, uy[i] = d.y, uz[i] = d.z;
  }
  const F4 zero = Splat(0.0f);
  bool level = true;  // a fan is level: against upright boxes its rays need two slabs, not three
  int okBits = 15;
  for (int g = 0; g < groups; ++g) {
    F4 x, y, z;
    if (g < whole)
      LoadRow(directions + 4 * g, x, y, z);
    else
      x = Load(ux + 4 * g), y = Load(uy + 4 * g), z = Load(uz + 4 * g);
    const F4 len = Sqrt(x * x + y * y + z * z);
    const M4 ok = (len >= Splat(1e-12f)) & (len < Splat(INFINITY));
    const F4 fx = x / len, fy = y / len, fz = z / len;
    Store(ux + 4 * g, fx);
    Store(uy + 4 * g, fy);
    Store(uz + 4 * g, fz);
    okBits &= Bits(ok);
    level &= Bits(fy == zero) == 15;
  }
  // A cone's rays turn one way, each step less than a right angle, by less than half a turn in
  // all: then the rays a collider's wedge holds are one run of them. Anything else (rays out of
  // order, unusable or upright ones, a wider turn) goes ray by ray.
  ux[-1] = ux[0], uz[-1] = uz[0];
  // The sines of the steps, least, most and summed (the sum bounds the whole turn), and the
  // least cosine.
  F4 least = Splat(1.0f), most = Splat(-1.0f), turned = zero, ahead = Splat(1.0f);
  for (int g = 0; g < groups; ++g) {
    const F4 x = Load(ux + 4 * g), z = Load(uz + 4 * g), px = LoadUnaligned(ux + 4 * g - 1),
             pz = LoadUnaligned(uz + 4 * g - 1);
    const F4 step = px * z - pz * x;
    least = Min(least, step), most = Max(most, step), turned = turned + step;
    ahead = Min(ahead, px * x + pz * z);
  }
  const M4 counter = least >= zero, clockwise = most <= zero, forward = ahead > zero;
  alignas(16) float sines[4];
  Store(sines, turned);
  const glm::vec2 d0(ux[0], uz[0]), dn(ux[count - 1], uz[count - 1]);
  const float sine = (sines[0] + sines[1]) + (sines[2] + sines[3]), span = Cross(d0, dn);
  // Steps under a right angle whose sines add up to under 3 turn less than 270 degrees; the
  // last ray then says whether that is under half a turn, with room for rounding.
  const bool ordered = okBits == 15 && Bits(forward) == 15 &&
                       ((Bits(counter) == 15 && span >= 0.0f) || (Bits(clockwise) == 15 && span <= 0.0f)) &&
                       std::abs(sine) < 3.0f && glm::dot(d0, dn) > -0.998f;
  if (!ordered) {
    for (int i = 0; i < count; ++i) CastOne(directions[i], maxDistance, Among{}, out[i]);
    return;
  }
  // The first ray of each group and then the last ray, four side by side, the last repeated to
  // fill the row: where a collider's run of rays begins and ends is found from these.
  alignas(16) float sampleX[kChunk / 4 + 8], sampleZ[kChunk / 4 + 8];
  const int sampleRows = (groups + 1 + 3) / 4;
  for (int j = 0; j < 4 * sampleRows; ++j) {
    const int p = j < groups ? 4 * j : count - 1;
    sampleX[j] = ux[p], sampleZ[j] = uz[p];
  }
  // The tail gets a reach below zero: no collider starts that near.
  for (int g = 0; g < groups; ++g) {
    Store(best + 4 * g, g < whole ? Splat(reach) : Select(LanesOf((1 << (count - 4 * g)) - 1), Splat(reach), Splat(-1.0f)));
    Store(face + 4 * g, Splat(-1.0f));
  }

  for (size_t k = 0; k < near_.size(); ++k) {
    const Near& n = near_[k];
    if (level && n.levelMiss) continue;
    const RayIndex::Leaf& leaf = leaves_[n.leaf];
    // Level rays and an upright box: parallel to its second axis, missing it when outside that slab.
    const bool flat = level && n.upright;
    if (flat && n.outside[1]) continue;
    // The groups that hold the rays between the wedge's edges, as the single ray's culling has
    // them; their other rays miss the collider's bounds.
    const F4 fromX = Splat(n.from.x), fromZ = Splat(n.from.y), toX = Splat(n.to.x), toZ = Splat(n.to.y);
    uint64_t afterFrom = 0, beforeTo = 0;
    for (int r = 0; r < sampleRows; ++r) {
      const F4 x = Load(sampleX + 4 * r), z = Load(sampleZ + 4 * r);
      afterFrom |= uint64_t(Bits(fromX * z - fromZ * x >= zero)) << (4 * r);
      beforeTo |= uint64_t(Bits(x * toZ - z * toX >= zero)) << (4 * r);
    }
    int fromFirst, fromLast, toFirst, toLast;
    GroupsOf(afterFrom, groups, fromFirst, fromLast);
    GroupsOf(beforeTo, groups, toFirst, toLast);
    const int first = std::max(fromFirst, toFirst), last = std::min(fromLast, toLast);
    if (first > last) continue;
    const F4 t = Splat(n.t);
    // A box's slabs: per axis its direction, and the ray's distances to both faces times its speed.
    F4 ax[3], ay[3], az[3], nearFace[3], farFace[3];
    bool outside[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) {
      if (flat && i == 1) continue;  // the slab the level rays run along, already passed
      ax[i] = Splat(n.axes[i].x), ay[i] = Splat(n.axes[i].y), az[i] = Splat(n.axes[i].z);
      nearFace[i] = Splat(n.nearFace[i]), farFace[i] = Splat(n.farFace[i]);
      outside[i] = n.outside[i];
    }
    for (int g = first; g <= last; ++g) {
      const F4 x = Load(ux + 4 * g), y = Load(uy + 4 * g), z = Load(uz + 4 * g), b = Load(best + 4 * g);
      M4 m = t <= b;
      if (n.levelMiss) m = AndNot(m, y == zero);
      if (!Bits(m)) continue;
      if (!n.box) {
        for (int bits = Bits(m); bits; bits &= bits - 1) {
          const int l = 4 * g + __builtin_ctz(unsigned(bits));
          RayQuery q;
          q.origin = origin_;
          q.direction = {ux[l], uy[l], uz[l]};
          q.maxDistance = reach;
          q.layerMask = layerMask_;
          q.hitTriggers = hitTriggers_;
          float hitT;
          glm::vec3 hitNormal;
          if (RayLeaf(leaf, q, best[l], hitT, hitNormal))
            best[l] = hitT, face[l] = float(n.leaf * kFaceSlots + kOwnNormal), normal[l] = hitNormal;
        }
        continue;
      }
      F4 tmin = Splat(-INFINITY), tmax = Splat(INFINITY);
      // Per slab, the lanes it raised tmin in and the ray's speed along its axis: the face met
      // comes from the last slab that raised it, worked out only for a group that meets the box.
      M4 raised[3] = {None(), None(), None()}, miss = None();
      F4 speed[3];
      auto slab = [&](int i, auto flatTag) {
        // y is zero in a level ray: leaving out its term changes no bit of a slab that counts.
        const F4 di = flatTag ? ax[i] * x + az[i] * z : ax[i] * x + ay[i] * y + az[i] * z;
        const M4 parallel = Abs(di) < Splat(1e-12f);
        if (outside[i]) miss = miss | parallel;
        const F4 inv = Splat(1.0f) / di;
        const F4 t1 = nearFace[i] * inv, t2 = farFace[i] * inv;
        const M4 swap = t1 > t2;
        const F4 lo = Select(swap, t2, t1), hi = Select(swap, t1, t2);
        const M4 raise = AndNot(lo > tmin, parallel);
        tmin = Select(raise, lo, tmin);
        raised[i] = raise, speed[i] = di;
        tmax = Select(AndNot(hi < tmax, parallel), hi, tmax);
      };
      if (flat) {
        slab(0, std::true_type{});
        slab(2, std::true_type{});
      } else {
        for (int i = 0; i < 3; ++i) slab(i, std::false_type{});
      }
      miss = miss | (tmin > tmax) | AndNot(AndNot(zero == zero, raised[0] | raised[1]), raised[2]) | (tmin < zero) |
             (tmin > b);
      const M4 met = AndNot(m, miss);
      if (!Bits(met)) continue;
      Store(best + 4 * g, Select(met, tmin, b));
      // The face's slot: its axis twice, plus one where the ray runs along the axis (it met the
      // minus side). Small whole numbers: exact.
      F4 twice = zero, axisDir = zero;
      for (int i = 0; i < 3; ++i)
        if (!flat || i != 1) twice = Select(raised[i], Splat(2.0f * float(i)), twice), axisDir = Select(raised[i], speed[i], axisDir);
      const F4 slot = Splat(float(n.leaf * kFaceSlots)) + twice + Select(axisDir > zero, Splat(1.0f), zero);
      Store(face + 4 * g, Select(met, slot, Load(face + 4 * g)));
    }
  }
  const glm::vec3* faces = faces_.data();  // not read again after each answer written
  auto normalOf = [&](int p) {
    const int slot = int(face[p]);  // small and whole: an int converts it in one step
    return size_t(slot) % kFaceSlots == kOwnNormal ? normal[p] : faces[size_t(slot)];
  };
  // The points are worked out four at a time.
  const F4 ox = Splat(origin_.x), oy = Splat(origin_.y), oz = Splat(origin_.z);
  for (int g = 0; g < groups; ++g) {
    const F4 b = Load(best + 4 * g);
    alignas(16) float px[4], py[4], pz[4];
    Store(px, ox + Load(ux + 4 * g) * b);
    Store(py, oy + Load(uy + 4 * g) * b);
    Store(pz, oz + Load(uz + 4 * g) * b);
    for (int lane = 0, p = 4 * g; lane < 4 && p < count; ++lane, ++p) {
      Hit& h = out[p];
      h.hit = face[p] >= 0.0f;
      if (!h.hit) continue;
      h.distance = best[p];
      h.point = {px[lane], py[lane], pz[lane]};
      h.normal = normalOf(p);
    }
  }
}

}  // namespace engine
