// Ray queries against the bodies that keep still: a bounding-volume tree laid out depth first in
// one array (a node's first child follows it), walked nearest child first with a fixed stack. Its
// leaves hold copies of the bodies' world-space shapes, so a ray reads no body until it hits.
// Engine code only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct PhysicsBody;
struct RayQuery;

// Where rays enter axis-aligned boxes; every axis the ray barely moves along counts as parallel.
struct RaySlab {
  glm::vec3 o, inv;
  explicit RaySlab(glm::vec3 origin, glm::vec3 direction);
  // Where the ray enters the box within [0, maxT], or INFINITY.
  [[gnu::always_inline]] float Enter(glm::vec3 lo, glm::vec3 hi, float maxT) const {
    float x1 = (lo.x - o.x) * inv.x, x2 = (hi.x - o.x) * inv.x;
    float y1 = (lo.y - o.y) * inv.y, y2 = (hi.y - o.y) * inv.y;
    float z1 = (lo.z - o.z) * inv.z, z2 = (hi.z - o.z) * inv.z;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (z1 > z2) std::swap(z1, z2);
    const float tmin = std::max(std::max(x1, y1), std::max(z1, 0.0f));
    const float tmax = std::min(std::min(x2, y2), std::min(z2, maxT));
    return tmin <= tmax ? tmin : INFINITY;
  }
};

// The nearest hit of a ray so far; `best` starts at the ray's length.
struct RayBest {
  float best;
  glm::vec3 normal{0.0f};
  const PhysicsBody* body = nullptr;
};

class RayIndex {
 public:
  // One body's shape as the exact ray tests read it, with its bounds and filters.
  struct Leaf {
    glm::vec3 lo, hi;
    int layerBit = 0;  // 0 once the body has left: no mask matches it
    bool trigger = false;
    bool box = false;  // a box: tested from the copy; anything else goes to the body
    glm::vec3 center, half;
    glm::mat3 axes;
    const PhysicsBody* body = nullptr;
  };

  // The leaf of a body as it stands now.
  static Leaf LeafOf(const PhysicsBody& body);

  // Rebuilds the tree over these bodies; each one's `indexSlot` becomes its leaf.
  void Build(std::span<PhysicsBody* const> bodies);
  // The body moved or went away: its leaf answers no more rays.
  void Drop(PhysicsBody& body);
  void Clear();
  size_t size() const { return leaves_.size(); }
  // Leaves still answering rays.
  size_t live() const { return live_; }
  // Changes whenever a leaf is added, dropped or rebuilt, and is never the same for two indexes:
  // leaves copied out stay good while it holds.
  uint64_t version() const { return version_; }

  // Lowers `hit.best` to the nearest body of the index the ray meets: through the grid when
  // there is one, else down the tree.
  void Cast(const RayQuery& ray, const RaySlab& slab, RayBest& hit) const;
  // Appends the leaves on `layerMask` whose bounds come within `reach` of `origin`.
  void Gather(glm::vec3 origin, float reach, int layerMask, bool hitTriggers, std::vector<Leaf>& out) const;
  // Calls `fn(leaf)` for the leaves on `layerMask` whose bounds meet the box lo..hi, until it
  // returns false; false then. Branches with no body on the mask are never entered.
  template <typename Fn>
  bool ForEachInBox(glm::vec3 lo, glm::vec3 hi, int layerMask, bool hitTriggers, Fn&& fn) const;

 private:
  struct Node {
    glm::vec3 lo;
    int layers;  // union of the layer bits below: a ray whose mask misses them skips the branch
    glm::vec3 hi;
    uint32_t right;         // inner node: the second child (the first is the next node)
    uint32_t first, count;  // leaf: its range of leaves_; count 0 for an inner node
  };
  uint32_t BuildRange(uint32_t first, uint32_t count, int depth);
  void CastTree(const RayQuery& ray, const RaySlab& slab, RayBest& hit) const;
  // The exact test of leaf i, when its bounds are in the ray's way.
  void TestLeaf(uint32_t i, const RayQuery& ray, const RaySlab& slab, bool level, RayBest& hit) const;

  // Seen from above, the leaves laid out on a grid of square cells: a ray walks the cells it
  // crosses in order and stops at the first that starts beyond its hit, so it reads only the
  // bodies near its path. Leaves wider than many cells (a floor) are tested by every ray.
  void BuildGrid();
  void CastGrid(const RayQuery& ray, const RaySlab& slab, RayBest& hit) const;
  glm::vec2 gridLo_{0.0f}, gridHi_{0.0f};
  float cell_ = 0.0f, perCell_ = 0.0f;  // a cell's side and its inverse
  int columns_ = 0, rows_ = 0;          // cells along x and along z; 0 for no grid
  std::vector<uint32_t> cellStart_;     // cell c holds cellLeaves_[cellStart_[c] .. cellStart_[c + 1]]
  std::vector<uint32_t> cellLeaves_;
  std::vector<uint32_t> wide_;
  // The ray that last tested each leaf: a leaf in several cells is tested once. Queries run on
  // the main thread only.
  mutable std::vector<uint32_t> testedBy_;
  mutable uint32_t ray_ = 0;

  std::vector<Node> nodes_;
  std::vector<Leaf> leaves_;
  size_t live_ = 0;
  uint64_t version_ = NextVersion();
  static uint64_t NextVersion();
};

template <typename Fn>
bool RayIndex::ForEachInBox(glm::vec3 lo, glm::vec3 hi, int layerMask, bool hitTriggers, Fn&& fn) const {
  if (nodes_.empty()) return true;
  auto meets = [&](glm::vec3 a, glm::vec3 b) {
    return a.x <= hi.x && b.x >= lo.x && a.y <= hi.y && b.y >= lo.y && a.z <= hi.z && b.z >= lo.z;
  };
  uint32_t stack[64];  // one waiting branch per level at most, as in Gather
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const uint32_t n = stack[--top];
    const Node& node = nodes_[n];
    if (!(node.layers & layerMask) || !meets(node.lo, node.hi)) continue;
    if (!node.count) {
      stack[top++] = node.right;
      stack[top++] = n + 1;
      continue;
    }
    for (uint32_t i = node.first; i < node.first + node.count; ++i) {
      const Leaf& leaf = leaves_[i];
      if ((leaf.layerBit & layerMask) && !(leaf.trigger && !hitTriggers) && meets(leaf.lo, leaf.hi) && !fn(leaf))
        return false;
    }
  }
  return true;
}

// The exact ray test of one leaf; the same arithmetic as RayBox for a box.
bool RayLeaf(const RayIndex::Leaf& leaf, const RayQuery& ray, float maxT, float& t, glm::vec3& normal);

namespace detail {
// A box's slabs as every ray from one origin meets them: by axis, the box's axis, the distances
// along it from the origin to its two faces (a ray's, times its speed along the axis) and whether
// the origin lies outside the slab. Many rays from one origin share them.
// The distances along each of a box's axes from the origin to the box's two faces (a ray's, times
// its speed along the axis), and whether the origin lies outside each slab: what the slab test
// needs of a box that no ray's direction changes, so that many rays from one origin share it.
struct SlabFaces {
  glm::vec3 nearFace{0.0f}, farFace{0.0f};
  bool outside[3] = {false, false, false};

  // From the origin in the box's frame.
  [[gnu::always_inline]] inline void SetFrom(glm::vec3 local, glm::vec3 half) {
    for (int i = 0; i < 3; ++i) {
      const float oi = local[i], h = half[i];
      nearFace[i] = -h - oi, farFace[i] = h - oi;
      outside[i] = std::abs(oi) > h;
    }
  }
};

// The slab test. `kUpright`: a level ray (d.y == 0) and a box whose second axis is vertical, so
// the ray is parallel to that axis and only the other two slabs can bound it; leaving out the zero
// terms changes no bit of the answer.
template <bool kUpright>
[[gnu::always_inline]] inline bool RaySlabs(const glm::mat3& axes, const SlabFaces& f, glm::vec3 d, float maxT,
                                            float& t, glm::vec3& normal) {
  if (kUpright && f.outside[1]) return false;
  float tmin = -INFINITY, tmax = INFINITY;
  int axis = -1;
  float axisDir = 0.0f;
  for (int i = 0; i < 3; i += kUpright ? 2 : 1) {
    const float di = kUpright ? axes[i].x * d.x + axes[i].z * d.z : glm::dot(axes[i], d);
    if (std::abs(di) < 1e-12f) {
      if (f.outside[i]) return false;
      continue;
    }
    const float inv = 1.0f / di;
    float t1 = f.nearFace[i] * inv, t2 = f.farFace[i] * inv;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
      axisDir = di;
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return false;
  }
  // A ray that starts inside (or whose box lies behind it) reports nothing.
  if (axis < 0 || tmin < 0.0f || tmin > maxT) return false;
  t = tmin;
  normal = axisDir > 0.0f ? -axes[axis] : axes[axis];
  return true;
}

// The same from the origin in the box's frame, for a ray alone.
template <bool kUpright>
[[gnu::always_inline]] inline bool RaySlabs(glm::vec3 local, const glm::mat3& axes, glm::vec3 half, glm::vec3 d,
                                            float maxT, float& t, glm::vec3& normal) {
  SlabFaces faces;
  faces.SetFrom(local, half);
  return RaySlabs<kUpright>(axes, faces, d, maxT, t, normal);
}
}  // namespace detail

}  // namespace engine
