#include "engine/physics/ray_fan.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.h"

namespace engine {

void RayFan::Gather(glm::vec3 origin, float reach, int layerMask, QueryTriggerInteraction triggers) {
  leaves_.clear();
  order_.clear();
  origin_ = origin;
  reach_ = std::min(reach, 1e6f);
  layerMask_ = layerMask;
  PhysicsWorld& world = PhysicsWorld::Get();
  hitTriggers_ = triggers == QueryTriggerInteraction::Collide ||
                 (triggers == QueryTriggerInteraction::UseGlobal && world.queriesHitTriggers);
  if (!IsFinite(origin) || !(reach_ > 0.0f)) return;
  world.GatherFan(origin, reach_, layerMask, hitTriggers_, leaves_);
  for (size_t i = 0; i < leaves_.size(); ++i) {
    const glm::vec3 out = glm::max(glm::max(leaves_[i].lo - origin, origin - leaves_[i].hi), 0.0f);
    order_.push_back({glm::length(out), uint32_t(i)});
  }
  std::sort(order_.begin(), order_.end(), [](const Near& a, const Near& b) { return a.t < b.t; });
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
  const RaySlab slab(q.origin, q.direction);
  RayBest best{q.maxDistance};
  for (const Near& n : order_) {
    if (n.t > best.best) break;
    const RayIndex::Leaf& leaf = leaves_[n.leaf];
    if (slab.Enter(leaf.lo, leaf.hi, best.best) == INFINITY) continue;
    float t;
    glm::vec3 normal;
    if (RayLeaf(leaf, q, best.best, t, normal)) best.best = t, best.normal = normal, best.body = leaf.body;
  }
  if (!best.body) return false;
  hit.distance = best.best;
  hit.point = q.origin + q.direction * best.best;
  hit.normal = best.normal;
  hit.collider = best.body->owner;
  return true;
}

}  // namespace engine
