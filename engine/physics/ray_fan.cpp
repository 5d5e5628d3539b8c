#include "engine/physics/ray_fan.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.h"

namespace engine {

namespace {

float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// The wedge of directions from the origin (at 0, 0) that reach the rectangle lo..hi: the two
// corners every other corner lies between. Zero vectors when the origin is inside.
void Wedge(glm::vec2 lo, glm::vec2 hi, glm::vec2& from, glm::vec2& to) {
  from = to = glm::vec2(0.0f);
  if (lo.x <= 0.0f && hi.x >= 0.0f && lo.y <= 0.0f && hi.y >= 0.0f) return;
  const glm::vec2 corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
  from = to = corners[0];
  for (const glm::vec2& c : corners) {
    if (Cross(c, from) > 0.0f) from = c;  // c is clockwise of `from`
    if (Cross(to, c) > 0.0f) to = c;
  }
}

// A measure of a direction's angle counter-clockwise from +x, in [0, 4), rising with the angle,
// without trigonometry. The direction must not be zero.
float Compass(glm::vec2 d) {
  // Quadrants in turn: r, 2 - r, 2 + r, 4 - r for r = |z| / (|x| + |z|); selects, no branches.
  const float r = std::abs(d.y) / (std::abs(d.x) + std::abs(d.y));
  const bool west = d.x < 0.0f, south = d.y < 0.0f;
  const float base = west ? 2.0f : (south ? 4.0f : 0.0f);
  return west != south ? base - r : base + r;
}

template <int kSectors>
int SectorOf(glm::vec2 d) {
  return std::clamp(int(Compass(d) * (kSectors / 4.0f)), 0, kSectors - 1);
}

}  // namespace

void RayFan::Gather(glm::vec3 origin, float reach, int layerMask, QueryTriggerInteraction triggers) {
  leaves_.clear();
  near_.clear();
  origin_ = origin;
  reach_ = std::min(reach, 1e6f);
  layerMask_ = layerMask;
  PhysicsWorld& world = PhysicsWorld::Get();
  hitTriggers_ = triggers == QueryTriggerInteraction::Collide ||
                 (triggers == QueryTriggerInteraction::UseGlobal && world.queriesHitTriggers);
  if (!IsFinite(origin) || !(reach_ > 0.0f)) return;
  world.GatherFan(origin, reach_, layerMask, hitTriggers_, leaves_);
  for (size_t i = 0; i < leaves_.size(); ++i) {
    const RayIndex::Leaf& leaf = leaves_[i];
    Near n;
    n.t = glm::length(glm::max(glm::max(leaf.lo - origin, origin - leaf.hi), 0.0f));
    if (n.t > reach_) continue;  // in the gathered cube, out of every ray's reach
    // The wedge of bounds grown a little: it only culls, and rounding must not cull a ray that
    // touches the bounds.
    const glm::vec3 lo = leaf.lo - origin, hi = leaf.hi - origin;
    const float pad = 1e-3f + 1e-5f * glm::length(glm::max(glm::abs(lo), glm::abs(hi)));
    Wedge(glm::vec2(lo.x, lo.z) - pad, glm::vec2(hi.x, hi.z) + pad, n.from, n.to);
    n.ylo = leaf.lo.y;
    n.yhi = leaf.hi.y;
    n.box = leaf.box;
    n.rel = leaf.box ? BoxFrameOf(leaf.axes, origin - leaf.center) : glm::vec3(0.0f);
    n.leaf = uint32_t(i);
    near_.push_back(n);
  }
  std::sort(near_.begin(), near_.end(), [](const Near& a, const Near& b) { return a.t < b.t; });
  SortIntoSectors();
}

void RayFan::SortIntoSectors() {
  // Each collider's run of sectors, from its wedge's first edge counter-clockwise to its last;
  // a collider seen from inside its footprint is in all of them.
  auto span = [](const Near& n, int& first, int& count) {
    if (n.from == glm::vec2(0.0f)) {
      first = 0, count = kSectors;
      return;
    }
    first = SectorOf<kSectors>(n.from);
    const int last = SectorOf<kSectors>(n.to);
    count = (last - first + kSectors) % kSectors + 1;
  };
  uint32_t counts[kSectors] = {};
  for (const Near& n : near_) {
    int first, count;
    span(n, first, count);
    for (int k = 0; k < count; ++k) ++counts[(first + k) % kSectors];
  }
  sectorStart_[0] = 0;
  for (int s = 0; s < kSectors; ++s) sectorStart_[s + 1] = sectorStart_[s] + counts[s];
  inSector_.resize(sectorStart_[kSectors]);
  uint32_t fill[kSectors];
  std::copy(sectorStart_, sectorStart_ + kSectors, fill);
  for (uint32_t i = 0; i < near_.size(); ++i) {
    int first, count;
    span(near_[i], first, count);
    for (int k = 0; k < count; ++k) inSector_[fill[(first + k) % kSectors]++] = i;
  }
}

// Tests one gathered collider against the ray; false once it, and every one after it, starts
// beyond the nearest hit so far.
bool RayFan::Test(const Near& n, const RayQuery& q, glm::vec2 flat, RayBest& best) const {
  if (n.t > best.best) return false;
  if (Cross(n.from, flat) < 0.0f || Cross(flat, n.to) < 0.0f) return true;
  if (q.direction.y == 0.0f && (q.origin.y < n.ylo || q.origin.y > n.yhi)) return true;
  const RayIndex::Leaf& leaf = leaves_[n.leaf];
  float t;
  glm::vec3 normal;
  const bool met = n.box ? RayOrientedBoxFrom(n.rel, leaf.axes, leaf.half, q.direction, best.best, t, normal)
                         : RayLeaf(leaf, q, best.best, t, normal);
  if (met) best.best = t, best.normal = normal, best.body = leaf.body;
  return true;
}

bool RayFan::Raycast(glm::vec3 direction, RaycastHit& hit, float maxDistance) const {
  PhysicsWorld::Get().raycastCount++;
  const float len = glm::length(direction);
  if (!std::isfinite(len) || len < 1e-12f || !(maxDistance > 0.0f) || !IsFinite(origin_)) return false;
  RayQuery q;
  q.origin = origin_;
  q.direction = direction / len;
  q.maxDistance = std::min(maxDistance, reach_);
  q.layerMask = layerMask_;
  q.hitTriggers = hitTriggers_;
  const glm::vec2 flat(q.direction.x, q.direction.z);
  RayBest best{q.maxDistance};
  if (flat == glm::vec2(0.0f)) {  // straight up or down: every collider's wedge holds it
    for (const Near& n : near_)
      if (n.t > best.best || !Test(n, q, flat, best)) break;
  } else {
    const int s = SectorOf<kSectors>(flat);
    for (uint32_t k = sectorStart_[s]; k < sectorStart_[s + 1]; ++k)
      if (!Test(near_[inSector_[k]], q, flat, best)) break;
  }
  if (!best.body) return false;
  hit.distance = best.best;
  hit.point = q.origin + q.direction * best.best;
  hit.normal = best.normal;
  hit.collider = best.body->owner;
  return true;
}

}  // namespace engine
