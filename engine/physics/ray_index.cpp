#include "engine/physics/ray_index.h"

#include <atomic>

#include "engine/physics/physics_world.h"

namespace engine {

namespace {

constexpr uint32_t kLeafSize = 4;
// Halving splits keep the depth under log2(leaves) + 1 <= 33, leaves of their own for wide
// bodies add at most kPeelDepth, and a walk holds at most one
// waiting branch per level.
constexpr int kStackSize = 64;
// Levels at which a wide body may get a leaf of its own: each such leaf adds one level, and
// log2(leaves) + 1 + this stays within the stack.
constexpr int kPeelDepth = 16;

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
  columns_ = rows_ = 0;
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
  BuildRange(0, uint32_t(leaves_.size()), 0);
  for (size_t i = 0; i < leaves_.size(); ++i) const_cast<PhysicsBody*>(leaves_[i].body)->indexSlot = int(i);
  BuildGrid();
}

namespace {
// Below this many bodies the tree costs no more than the grid.
constexpr size_t kGridFrom = 16;
// At most this many cells a side, and about one cell per body.
constexpr int kMaxCellsASide = 1024;
// A leaf over more cells than this is wide.
constexpr int kWideCells = 64;

// The cell of a place `f` cells from the grid's start, within 0 .. count - 1; a place that is
// not a finite number (a body at infinity) gets the nearest end, never an undefined conversion.
int CellAt(float f, int count) { return f >= 0.0f ? (f < float(count) ? int(f) : count - 1) : 0; }
// A cell a little smaller than one body's share of the footprint: the cheapest of 0.5 to 1.4 on
// the vision workload's single rays.
constexpr float kCellScale = 0.7f;
}  // namespace

void RayIndex::BuildGrid() {
  columns_ = rows_ = 0;
  cellStart_.clear();
  cellLeaves_.clear();
  wide_.clear();
  testedBy_.assign(leaves_.size(), 0);
  ray_ = 0;
  if (leaves_.size() < kGridFrom) return;
  // The footprint of the bodies, and the cell that gives about one body to a cell but is not
  // smaller than a typical body.
  glm::vec2 lo(INFINITY), hi(-INFINITY);
  std::vector<float> sizes;
  sizes.reserve(leaves_.size());
  for (const Leaf& l : leaves_) {
    lo = glm::min(lo, glm::vec2(l.lo.x, l.lo.z));
    hi = glm::max(hi, glm::vec2(l.hi.x, l.hi.z));
    sizes.push_back(std::max(l.hi.x - l.lo.x, l.hi.z - l.lo.z));
  }
  const glm::vec2 span = hi - lo;
  if (!std::isfinite(span.x) || !std::isfinite(span.y)) return;
  std::nth_element(sizes.begin(), sizes.begin() + ptrdiff_t(sizes.size() / 2), sizes.end());
  float cell = std::max(kCellScale * std::sqrt(span.x * span.y / float(leaves_.size())), sizes[sizes.size() / 2]);
  cell = std::max({cell, span.x / kMaxCellsASide, span.y / kMaxCellsASide, 1e-3f});
  const int columns = std::clamp(int(span.x / cell) + 1, 1, kMaxCellsASide);
  const int rows = std::clamp(int(span.y / cell) + 1, 1, kMaxCellsASide);
  // A leaf goes into every cell its bounds come within a hair of: a ray that rounds across a
  // cell's edge still finds it.
  const float hair = 1e-4f * cell;
  struct Cells {
    int x0, x1, z0, z1;
  };
  auto cellsOf = [&](const Leaf& l) {
    auto at = [&](float v, float origin, int count) { return CellAt((v - origin) / cell, count); };
    return Cells{at(l.lo.x - hair, lo.x, columns), at(l.hi.x + hair, lo.x, columns), at(l.lo.z - hair, lo.y, rows),
                 at(l.hi.z + hair, lo.y, rows)};
  };
  std::vector<uint32_t> start(size_t(columns) * size_t(rows) + 1, 0);
  for (uint32_t i = 0; i < leaves_.size(); ++i) {
    const Cells c = cellsOf(leaves_[i]);
    if ((c.x1 - c.x0 + 1) * (c.z1 - c.z0 + 1) > kWideCells) {
      wide_.push_back(i);
      continue;
    }
    for (int z = c.z0; z <= c.z1; ++z)
      for (int x = c.x0; x <= c.x1; ++x) ++start[size_t(z) * size_t(columns) + size_t(x) + 1];
  }
  for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<uint32_t> items(start.back());
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (uint32_t i = 0; i < leaves_.size(); ++i) {
    const Cells c = cellsOf(leaves_[i]);
    if ((c.x1 - c.x0 + 1) * (c.z1 - c.z0 + 1) > kWideCells) continue;
    for (int z = c.z0; z <= c.z1; ++z)
      for (int x = c.x0; x <= c.x1; ++x) items[fill[size_t(z) * size_t(columns) + size_t(x)]++] = i;
  }
  gridLo_ = lo;
  gridHi_ = lo + glm::vec2(float(columns), float(rows)) * cell;
  cell_ = cell;
  perCell_ = 1.0f / cell;
  columns_ = columns;
  rows_ = rows;
  cellStart_ = std::move(start);
  cellLeaves_ = std::move(items);
}

uint32_t RayIndex::BuildRange(uint32_t first, uint32_t count, int depth) {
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
  // A body as wide as most of the node (a floor under its level) would widen the box of every
  // branch it shared down to its leaf, and every ray would walk that branch: it gets a leaf of
  // its own beside the rest instead.
  // Wide is told by surface area, which is what the chance of a ray meeting a box goes by.
  auto area = [](glm::vec3 lo, glm::vec3 hi) {
    const glm::vec3 e = hi - lo;
    return e.x * e.y + e.y * e.z + e.z * e.x;
  };
  if (depth < kPeelDepth && count > kLeafSize) {
    uint32_t widest = first;
    float widestArea = 0.0f;
    for (uint32_t i = first; i < first + count; ++i)
      if (const float a = area(leaves_[i].lo, leaves_[i].hi); a > widestArea) widestArea = a, widest = i;
    if (widestArea > 0.5f * area(lo, hi)) {
      std::swap(leaves_[first], leaves_[widest]);
      BuildRange(first, 1, depth + 1);
      nodes_[at].right = BuildRange(first + 1, count - 1, depth + 1);
      return at;
    }
  }
  const glm::vec3 spread = chi - clo;
  const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
  const uint32_t half = count / 2;
  std::nth_element(leaves_.begin() + first, leaves_.begin() + first + half, leaves_.begin() + first + count,
                   [axis](const Leaf& a, const Leaf& b) { return a.lo[axis] + a.hi[axis] < b.lo[axis] + b.hi[axis]; });
  BuildRange(first, half, depth + 1);
  const uint32_t right = BuildRange(first + half, count - half, depth + 1);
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

[[gnu::always_inline]] inline void RayIndex::TestLeaf(uint32_t i, const RayQuery& ray, const RaySlab& slab, bool level,
                                                     RayBest& hit) const {
  const Leaf& leaf = leaves_[i];
  if (!(leaf.layerBit & ray.layerMask) || (leaf.trigger && !ray.hitTriggers)) return;
  float t;
  glm::vec3 normal;
  bool met;
  // RayLeaf's test, inlined. A level ray against an upright box needs two slabs, no more than
  // its bounds would: the exact test goes first.
  if (leaf.box && level && leaf.axes[1].x == 0.0f && leaf.axes[1].z == 0.0f) {
    met = RayUprightBoxFrom(BoxFrameOf(leaf.axes, ray.origin - leaf.center), leaf.axes, leaf.half, ray.direction,
                            hit.best, t, normal);
  } else {
    if (slab.Enter(leaf.lo, leaf.hi, hit.best) == INFINITY) return;
    met = leaf.box ? RayOrientedBoxFrom(BoxFrameOf(leaf.axes, ray.origin - leaf.center), leaf.axes, leaf.half,
                                        ray.direction, hit.best, t, normal)
                   : RayBody(*leaf.body, ray, hit.best, t, normal);
  }
  if (met) hit.best = t, hit.normal = normal, hit.body = leaf.body;
}

void RayIndex::Cast(const RayQuery& ray, const RaySlab& slab, RayBest& hit) const {
  if (nodes_.empty() || !(nodes_[0].layers & ray.layerMask)) return;
  if (columns_ > 0)
    CastGrid(ray, slab, hit);
  else
    CastTree(ray, slab, hit);
}

void RayIndex::CastGrid(const RayQuery& ray, const RaySlab& slab, RayBest& hit) const {
  const bool level = ray.direction.y == 0.0f;
  if (++ray_ == 0) {  // the stamps wrapped: none may look like this ray's
    std::fill(testedBy_.begin(), testedBy_.end(), 0);
    ray_ = 1;
  }
  for (uint32_t i : wide_) TestLeaf(i, ray, slab, level, hit);
  // Where the ray, seen from above, is over the grid: [enter, leave].
  const glm::vec2 o(ray.origin.x, ray.origin.z), d(ray.direction.x, ray.direction.z);
  float enter = 0.0f;
  if (!(o.x >= gridLo_.x && o.x <= gridHi_.x && o.y >= gridLo_.y && o.y <= gridHi_.y)) {
    float leave = hit.best;
    for (int a = 0; a < 2; ++a) {
      if (d[a] == 0.0f) {
        if (o[a] < gridLo_[a] || o[a] > gridHi_[a]) return;
        continue;
      }
      float t1 = (gridLo_[a] - o[a]) / d[a], t2 = (gridHi_[a] - o[a]) / d[a];
      if (t1 > t2) std::swap(t1, t2);
      enter = std::max(enter, t1), leave = std::min(leave, t2);
    }
    if (!(enter <= leave)) return;
  }
  const glm::vec2 at = o + d * enter;
  int x = CellAt((at.x - gridLo_.x) * perCell_, columns_);
  int z = CellAt((at.y - gridLo_.y) * perCell_, rows_);
  const int stepX = d.x > 0.0f ? 1 : -1, stepZ = d.y > 0.0f ? 1 : -1;
  // Where the ray crosses the next column and row line, and how far apart those crossings are.
  const float nextX = d.x == 0.0f ? INFINITY : (gridLo_.x + float(x + (d.x > 0.0f)) * cell_ - o.x) / d.x;
  const float nextZ = d.y == 0.0f ? INFINITY : (gridLo_.y + float(z + (d.y > 0.0f)) * cell_ - o.y) / d.y;
  const float apartX = d.x == 0.0f ? INFINITY : cell_ / std::abs(d.x);
  const float apartZ = d.y == 0.0f ? INFINITY : cell_ / std::abs(d.y);
  float crossX = nextX, crossZ = nextZ, cellEnter = enter;
  // A cell that starts beyond the hit holds nothing nearer; the slack covers the rounding of
  // the crossings, which the hair round each leaf's cells allows for.
  const float slack = 1e-5f * cell_;
  auto beyond = [&](float t) { return t > hit.best * (1.0f + 1e-5f) + slack; };
  while (!beyond(cellEnter)) {
    const size_t c = size_t(z) * size_t(columns_) + size_t(x);
    for (uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
      const uint32_t i = cellLeaves_[k];
      if (testedBy_[i] == ray_) continue;
      testedBy_[i] = ray_;
      TestLeaf(i, ray, slab, level, hit);
    }
    if (crossX < crossZ) {
      cellEnter = crossX, crossX += apartX, x += stepX;
      if (x < 0 || x >= columns_) break;
    } else {
      if (crossZ == INFINITY) break;  // straight up or down: one cell
      cellEnter = crossZ, crossZ += apartZ, z += stepZ;
      if (z < 0 || z >= rows_) break;
    }
  }
}

void RayIndex::CastTree(const RayQuery& ray, const RaySlab& slab, RayBest& hit) const {
  struct Entry {
    uint32_t node;
    float t;
  };
  Entry stack[kStackSize];
  int top = 0;
  const bool level = ray.direction.y == 0.0f;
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
        for (uint32_t i = node.first; i < node.first + node.count; ++i) TestLeaf(i, ray, slab, level, hit);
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
