#include "engine/physics/ray_index.h"

#include <atomic>

#include "engine/physics/physics_world.h"

namespace engine {

namespace {

constexpr uint32_t kLeafSize = 4;
// Halving splits keep the depth under log2(leaves) + 1 <= 33, and a walk holds at most one
// waiting branch per level.
constexpr int kStackSize = 64;

}  // namespace

RaySlab::RaySlab(glm::vec3 origin, glm::vec3 direction) : o(origin) {
  // No infinities, so no 0 * inf below.
  for (int i = 0; i < 3; ++i) inv[i] = std::abs(direction[i]) < 1e-20f ? 1e30f : 1.0f / direction[i];
}

uint64_t RayIndex::NextVersion() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void RayIndex::Clear() {
  version_ = NextVersion();
  for (const Leaf& leaf : leaves_)
    if (leaf.body) const_cast<PhysicsBody*>(leaf.body)->indexSlot = -1;
  nodes_.clear();
  leaves_.clear();
  live_ = 0;
}

RayIndex::Leaf RayIndex::LeafOf(const PhysicsBody& b) {
  Leaf leaf;
  btVector3 lo, hi;
  b.getCollisionShape()->getAabb(b.getWorldTransform(), lo, hi);
  leaf.lo = {lo.x(), lo.y(), lo.z()};
  leaf.hi = {hi.x(), hi.y(), hi.z()};
  if (b.kind == PhysicsBody::Kind::Box) {
    // The box's own bounds, widened a little: the exact test decides, the bounds only cull.
    glm::vec3 extent(0.0f);
    for (int i = 0; i < 3; ++i) extent += glm::abs(b.axes[i]) * b.half[i];
    const float pad = 1e-4f + 1e-6f * (glm::length(b.center) + glm::length(extent));
    leaf.lo = b.center - extent - pad;
    leaf.hi = b.center + extent + pad;
    leaf.box = true;
  }
  leaf.layerBit = b.layerBit;
  leaf.trigger = b.trigger;
  leaf.center = b.center;
  leaf.half = b.half;
  leaf.axes = b.axes;
  leaf.body = &b;
  return leaf;
}

void RayIndex::Build(std::span<PhysicsBody* const> bodies) {
  Clear();
  leaves_.reserve(bodies.size());
  for (PhysicsBody* b : bodies) leaves_.push_back(LeafOf(*b));
  live_ = leaves_.size();
  if (leaves_.empty()) return;
  nodes_.reserve(2 * leaves_.size() / kLeafSize + 2);
  BuildRange(0, uint32_t(leaves_.size()));
  for (size_t i = 0; i < leaves_.size(); ++i) const_cast<PhysicsBody*>(leaves_[i].body)->indexSlot = int(i);
}

uint32_t RayIndex::BuildRange(uint32_t first, uint32_t count) {
  const uint32_t at = uint32_t(nodes_.size());
  nodes_.push_back({});
  glm::vec3 lo(INFINITY), hi(-INFINITY), clo(INFINITY), chi(-INFINITY);
  int layers = 0;
  for (uint32_t i = first; i < first + count; ++i) {
    const Leaf& l = leaves_[i];
    lo = glm::min(lo, l.lo);
    hi = glm::max(hi, l.hi);
    const glm::vec3 c = 0.5f * (l.lo + l.hi);
    clo = glm::min(clo, c);
    chi = glm::max(chi, c);
    layers |= l.layerBit;
  }
  nodes_[at].lo = lo;
  nodes_[at].hi = hi;
  nodes_[at].layers = layers;
  if (count <= kLeafSize) {
    nodes_[at].first = first;
    nodes_[at].count = count;
    return at;
  }
  const glm::vec3 spread = chi - clo;
  const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
  const uint32_t half = count / 2;
  std::nth_element(leaves_.begin() + first, leaves_.begin() + first + half, leaves_.begin() + first + count,
                   [axis](const Leaf& a, const Leaf& b) { return a.lo[axis] + a.hi[axis] < b.lo[axis] + b.hi[axis]; });
  BuildRange(first, half);
  const uint32_t right = BuildRange(first + half, count - half);
  nodes_[at].right = right;
  return at;
}

void RayIndex::Drop(PhysicsBody& body) {
  if (body.indexSlot < 0) return;
  Leaf& leaf = leaves_[size_t(body.indexSlot)];
  leaf.layerBit = 0;
  leaf.body = nullptr;
  body.indexSlot = -1;
  version_ = NextVersion();
  if (--live_ == 0) Clear();  // nothing left to answer: no walk over dead leaves
}

bool RayLeaf(const RayIndex::Leaf& leaf, const RayQuery& ray, float maxT, float& t, glm::vec3& normal) {
  if (leaf.box) return RayOrientedBox(leaf.center, leaf.axes, leaf.half, ray.origin, ray.direction, maxT, t, normal);
  return RayBody(*leaf.body, ray, maxT, t, normal);
}

void RayIndex::Cast(const RayQuery& ray, const RaySlab& slab, RayBest& hit) const {
  if (nodes_.empty() || !(nodes_[0].layers & ray.layerMask)) return;
  struct Entry {
    uint32_t node;
    float t;
  };
  Entry stack[kStackSize];
  int top = 0;
  const float t0 = slab.Enter(nodes_[0].lo, nodes_[0].hi, hit.best);
  if (t0 == INFINITY) return;
  stack[top++] = {0, t0};
  while (top > 0) {
    const Entry e = stack[--top];
    if (e.t > hit.best) continue;
    uint32_t n = e.node;
    for (;;) {
      const Node& node = nodes_[n];
      if (node.count) {
        for (uint32_t i = node.first; i < node.first + node.count; ++i) {
          const Leaf& leaf = leaves_[i];
          if (!(leaf.layerBit & ray.layerMask) || (leaf.trigger && !ray.hitTriggers)) continue;
          if (slab.Enter(leaf.lo, leaf.hi, hit.best) == INFINITY) continue;
          float t;
          glm::vec3 normal;
          if (RayLeaf(leaf, ray, hit.best, t, normal)) hit.best = t, hit.normal = normal, hit.body = leaf.body;
        }
        break;
      }
      uint32_t a = n + 1, b = node.right;
      float ta = nodes_[a].layers & ray.layerMask ? slab.Enter(nodes_[a].lo, nodes_[a].hi, hit.best) : INFINITY;
      float tb = nodes_[b].layers & ray.layerMask ? slab.Enter(nodes_[b].lo, nodes_[b].hi, hit.best) : INFINITY;
      if (tb < ta) std::swap(a, b), std::swap(ta, tb);
      if (ta == INFINITY) break;
      if (tb != INFINITY) stack[top++] = {b, tb};
      n = a;
    }
  }
}

void RayIndex::Gather(glm::vec3 origin, float reach, int layerMask, bool hitTriggers, std::vector<Leaf>& out) const {
  if (nodes_.empty()) return;
  // Bounds further than the reach from the origin are left out; a little slack keeps rounding
  // from leaving out one that a ray of the full reach could still touch.
  const float r = reach * (1.0f + 1e-5f) + 1e-5f, r2 = r * r;
  auto near = [&](glm::vec3 a, glm::vec3 b) {
    const glm::vec3 out = glm::max(glm::max(a - origin, origin - b), 0.0f);
    return glm::dot(out, out) <= r2;
  };
  uint32_t stack[kStackSize];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& node = nodes_[stack[--top]];
    if (!(node.layers & layerMask) || !near(node.lo, node.hi)) continue;
    if (!node.count) {
      stack[top++] = node.right;
      stack[top++] = uint32_t(&node - nodes_.data()) + 1;
      continue;
    }
    for (uint32_t i = node.first; i < node.first + node.count; ++i) {
      const Leaf& leaf = leaves_[i];
      if ((leaf.layerBit & layerMask) && !(leaf.trigger && !hitTriggers) && near(leaf.lo, leaf.hi)) out.push_back(leaf);
    }
  }
}

}  // namespace engine
