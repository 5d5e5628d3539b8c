#include "game/gameplay/field_of_view.h"

#include <algorithm>
#include <cmath>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "engine/core/mathf.h"
#include "engine/core/registry.h"

namespace hushwing::gameplay {

using engine::Mathf;
using engine::Physics;
using engine::Vector3;

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr size_t kFirstOverlapCapacity = 16;
}  // namespace

void FieldOfView::Start() {
  viewMesh = std::make_shared<engine::Mesh>();
  viewMesh->name = "View Mesh";
  if (viewMeshFilter) viewMeshFilter->mesh = viewMesh;
  overlaps_.resize(kFirstOverlapCapacity);
  visibleTargets.reserve(kFirstOverlapCapacity);
  Reserve(Mathf::RoundToInt(viewAngle * meshResolution));
  StartCoroutine(FindTargetsWithDelay(0.2f));
}

FieldOfView::Scratch& FieldOfView::Shared() {
  thread_local Scratch scratch;
  return scratch;
}

void FieldOfView::Reserve(int stepCount) {
  stepCount = std::max(stepCount, 0);
  Scratch& scratch = Shared();
  if (stepCount > scratch.reservedSteps) {
    scratch.reservedSteps = stepCount;
    scratch.directions.reserve(size_t(stepCount) + 1);
    scratch.fanHits.resize(size_t(stepCount) + 1);
    scratch.edges.reserve(size_t(stepCount));
    scratch.edgeAmong.reserve(size_t(stepCount));
    scratch.edgeLanes.reserve((size_t(stepCount) + 3) / 4);
  }
  if (stepCount <= reservedSteps_) return;
  reservedSteps_ = stepCount;
  turns_.reserve(size_t(stepCount) + 1);
  if (!viewMesh) return;
  viewMesh->SetFan(size_t(stepCount) * 3 + 2, Vector3::up);  // the origin, every ray, two points per edge
  viewMesh->Clear();
}

engine::Routine FieldOfView::FindTargetsWithDelay(float delay) {
  while (true) {
    co_await engine::WaitForSeconds(delay);
    FindVisibleTargets();
  }
}

void FieldOfView::FindVisibleTargets() {
  visibleTargets.clear();
  const glm::vec3 origin = transform().position();
  // Every collider in range, without allocating once the buffer is big enough: a full buffer
  // may have dropped some, so grow it and ask again.
  if (overlaps_.empty()) overlaps_.resize(kFirstOverlapCapacity);
  int count = Physics::OverlapSphereNonAlloc(origin, viewRadius, overlaps_, targetMask);
  while (size_t(count) == overlaps_.size()) {
    overlaps_.resize(overlaps_.size() * 2);
    visibleTargets.reserve(overlaps_.size());
    count = Physics::OverlapSphereNonAlloc(origin, viewRadius, overlaps_, targetMask);
  }
  const glm::vec3 forward = transform().forward();
  for (int i = 0; i < count; ++i) {
    engine::Collider* collider = overlaps_[size_t(i)].get();
    if (!collider) continue;
    engine::Transform& target = collider->transform();
    const glm::vec3 dirToTarget = Vector3::Normalized(target.position() - origin);
    if (Vector3::Angle(forward, dirToTarget) < viewAngle / 2.0f) {
      const float dstToTarget = Vector3::Distance(origin, target.position());
      if (!Physics::Raycast(origin, dirToTarget, dstToTarget, obstacleMask))
        visibleTargets.emplace_back(&target.gameObject());
    }
  }
}

namespace {

// (sin a, 0, cos a) for an angle in degrees.
glm::vec3 Dir(float degrees) { return {std::sin(degrees * kDegToRad), 0.0f, std::cos(degrees * kDegToRad)}; }

// out[k] = left turned by turns[k] = (cos, sin), clockwise seen from above, for k < count.
void TurnAll(glm::vec3 left, const glm::vec2* turns, glm::vec3* out, size_t count) {
  size_t k = 0;
#if defined(__SSE2__)
  // Four at a time with the scalar's operations, interleaved into (x, 0, z) triples.
  const __m128 lx = _mm_set1_ps(left.x), lz = _mm_set1_ps(left.z), zero = _mm_setzero_ps();
  for (; k + 4 <= count; k += 4) {
    const __m128 t01 = _mm_loadu_ps(&turns[k].x), t23 = _mm_loadu_ps(&turns[k + 2].x);
    const __m128 c = _mm_shuffle_ps(t01, t23, _MM_SHUFFLE(2, 0, 2, 0)),
                 s = _mm_shuffle_ps(t01, t23, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 x = _mm_add_ps(_mm_mul_ps(lx, c), _mm_mul_ps(lz, s)),
                 z = _mm_sub_ps(_mm_mul_ps(lz, c), _mm_mul_ps(lx, s));
    const __m128 x0x1 = _mm_unpacklo_ps(x, zero), xz01 = _mm_unpacklo_ps(x, z), xz23 = _mm_unpackhi_ps(x, z);
    const __m128 z01 = _mm_unpacklo_ps(zero, z), z23 = _mm_unpackhi_ps(zero, z), x23 = _mm_unpackhi_ps(x, zero);
    float* o = &out[k].x;
    _mm_storeu_ps(o, _mm_shuffle_ps(x0x1, xz01, _MM_SHUFFLE(2, 1, 1, 0)));     // x0 0 z0 x1
    _mm_storeu_ps(o + 4, _mm_shuffle_ps(z01, x23, _MM_SHUFFLE(1, 0, 3, 2)));   // 0 z1 x2 0
    _mm_storeu_ps(o + 8, _mm_shuffle_ps(xz23, z23, _MM_SHUFFLE(3, 2, 2, 1)));  // z2 x3 0 z3
  }
#endif
  for (; k < count; ++k)
    out[k] = glm::vec3(left.x * turns[k].x + left.z * turns[k].y, 0.0f, left.z * turns[k].x - left.x * turns[k].y);
}

// A world point into an object's frame through the affine part of its inverse matrix: each
// component ((m0 x + m1 y) + m2 z) + shift, in the order glm's matrix product takes it, the
// three components at once where SSE2 is there.
class ToLocal {
 public:
  explicit ToLocal(const glm::mat4& worldToLocal)
      : c0_(worldToLocal[0]), c1_(worldToLocal[1]), c2_(worldToLocal[2]), shift_(worldToLocal[3]) {
#if defined(__SSE2__)
    m0_ = _mm_setr_ps(c0_.x, c0_.y, c0_.z, 0.0f), m1_ = _mm_setr_ps(c1_.x, c1_.y, c1_.z, 0.0f);
    m2_ = _mm_setr_ps(c2_.x, c2_.y, c2_.z, 0.0f), s_ = _mm_setr_ps(shift_.x, shift_.y, shift_.z, 0.0f);
#endif
  }
  void operator()(glm::vec3 p, glm::vec3* out) const {
#if defined(__SSE2__)
    const __m128 r =
        _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m0_, _mm_set1_ps(p.x)), _mm_mul_ps(m1_, _mm_set1_ps(p.y))),
                              _mm_mul_ps(m2_, _mm_set1_ps(p.z))),
                   s_);
    _mm_storel_pi(reinterpret_cast<__m64*>(&out->x), r);
    _mm_store_ss(&out->z, _mm_movehl_ps(r, r));
#else
    *out = c0_ * p.x + c1_ * p.y + c2_ * p.z + shift_;
#endif
  }

 private:
  glm::vec3 c0_, c1_, c2_, shift_;
#if defined(__SSE2__)
  __m128 m0_, m1_, m2_, s_;
#endif
};

}  // namespace

void FieldOfView::DrawFieldOfView() {
  const int stepCount = Mathf::RoundToInt(viewAngle * meshResolution);
  Reserve(stepCount);
  Scratch& scratch = Shared();
  // Under half a ray per cone there is one ray, along the cone's left edge.
  const float stepAngleSize = stepCount > 0 ? viewAngle / float(stepCount) : 0.0f;
  const float yaw = transform().eulerAngles().y;
  const glm::mat4 localToWorld = transform().localToWorldMatrix();
  const glm::vec3 origin(localToWorld[3]);
  // The directions do not hang on the answers: all of them first, then one batch through the fan.
  // Each is the cone's left edge turned by a whole number of steps, from a table kept while the
  // step and the count stay the same: no sine per ray, and no rounding that adds up along the fan.
  const int rays = std::max(stepCount + 1, 0);  // none for a negative opening
  if (!(turnsStep_ == stepAngleSize) || turns_.size() != size_t(rays)) {
    turns_.resize(size_t(rays));
    for (int k = 0; k < rays; ++k)
      turns_[size_t(k)] = {std::cos(stepAngleSize * float(k) * kDegToRad), std::sin(stepAngleSize * float(k) * kDegToRad)};
    turnsStep_ = stepAngleSize;
  }
  const float firstAngle = yaw - viewAngle / 2.0f;
  const glm::vec3 left = Dir(firstAngle);
  scratch.directions.resize(size_t(rays));
  TurnAll(left, turns_.data(), scratch.directions.data(), size_t(rays));
  // Every ray, the edges' included, lies between the first and the last when they are less than
  // half a turn apart: the obstacles behind the cone are left out.
  const bool narrow = rays > 1 && std::abs(viewAngle) < 180.0f;
  fan_.GatherBetween(origin, viewRadius, narrow ? scratch.directions.front() : glm::vec3(0.0f),
                     narrow ? scratch.directions.back() : glm::vec3(0.0f), obstacleMask);
  fan_.Raycast(scratch.directions, scratch.fanHits, viewRadius);
  // Where the answer jumps between neighbouring rays lies an edge: all of them are resolved
  // together, one batch of rays per step of the bisection.
  // Each ray's answer is read once and carried to the next step.
  scratch.edges.clear();
  const engine::RayFan::Hit* fanHits = scratch.fanHits.data();
  const glm::vec3* fanDirections = scratch.directions.data();
  bool hitBefore = rays > 0 && fanHits[0].hit;
  float dstBefore = hitBefore ? fanHits[0].distance : viewRadius;
  for (int i = 1; i <= stepCount; ++i) {
    const bool hitAfter = fanHits[i].hit;
    const float dstAfter = hitAfter ? fanHits[i].distance : viewRadius;
    const bool edgeDstThresholdExceeded = std::abs(dstBefore - dstAfter) > edgeDstThreshold;
    if (hitBefore != hitAfter || (hitBefore && hitAfter && edgeDstThresholdExceeded))
      scratch.edges.push_back(EdgeSearch::Between(firstAngle + stepAngleSize * float(i - 1), fanDirections[i - 1],
                                                  firstAngle + stepAngleSize * float(i), fanDirections[i], hitBefore,
                                                  dstBefore, i));
    hitBefore = hitAfter, dstBefore = dstAfter;
  }
  ResolveEdges();
  if (!viewMesh) return;
  // The points in the fan's order, each edge's before the ray that found it, into the object's
  // frame, written straight into the mesh; the first vertex is the origin.
  size_t vertexCount = 1 + size_t(rays);
  for (const EdgeSearch& edge : scratch.edges)
    vertexCount += !Vector3::Equal(edge.minPoint, Vector3::zero) + !Vector3::Equal(edge.maxPoint, Vector3::zero);
  // The fan lies in the world's horizontal plane through the origin: one normal for all, up
  // when the rays turn clockwise seen from above (normals go by the transpose of the matrix).
  const glm::vec3 up = glm::normalize(glm::transpose(glm::mat3(localToWorld)) * Vector3::up);
  const std::span<glm::vec3> vertices = viewMesh->SetFan(vertexCount, stepAngleSize < 0.0f ? -up : up);
  const glm::mat4 worldToLocal = glm::inverse(localToWorld);
  const ToLocal toLocal(worldToLocal);
  const engine::RayFan::Hit* hits = scratch.fanHits.data();
  const glm::vec3* directions = scratch.directions.data();
  glm::vec3* out = vertices.data();
  *out++ = Vector3::zero;
  int ray = 0;
  auto fanPointsUpTo = [&](int end) {
    for (; ray < end; ++ray) toLocal(hits[ray].hit ? hits[ray].point : origin + directions[ray] * viewRadius, out++);
  };
  for (const EdgeSearch& edge : scratch.edges) {
    fanPointsUpTo(edge.ray);
    if (!Vector3::Equal(edge.minPoint, Vector3::zero)) toLocal(edge.minPoint, out++);
    if (!Vector3::Equal(edge.maxPoint, Vector3::zero)) toLocal(edge.maxPoint, out++);
  }
  fanPointsUpTo(rays);
}

FieldOfView::ViewCastInfo FieldOfView::ViewCast(float globalAngle) const {
  const glm::vec3 origin = transform().position(), dir = DirFromAngle(globalAngle, true);
  engine::RaycastHit hit;
  if (Physics::Raycast(origin, dir, hit, viewRadius, obstacleMask))
    return {true, hit.point, hit.distance, globalAngle, dir};
  return {false, origin + dir * viewRadius, viewRadius, globalAngle, dir};
}

FieldOfView::EdgeInfo FieldOfView::FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast) {
  fan_.Gather(transform().position(), viewRadius, obstacleMask);
  return FindEdgeInFan(minViewCast, maxViewCast);
}

FieldOfView::EdgeInfo FieldOfView::FindEdgeInFan(ViewCastInfo minViewCast, ViewCastInfo maxViewCast) {
  std::vector<EdgeSearch>& edges = Shared().edges;
  edges.clear();
  edges.push_back(EdgeSearch::Between(minViewCast.angle, minViewCast.direction, maxViewCast.angle,
                                      maxViewCast.direction, minViewCast.hit, minViewCast.dst, 0));
  ResolveEdges();
  return {edges[0].minPoint, edges[0].maxPoint};
}

FieldOfView::EdgeSearch FieldOfView::EdgeSearch::Between(float minAngle, glm::vec3 minDir, float maxAngle,
                                                         glm::vec3 maxDir, bool firstHit, float firstDst, int ray) {
  EdgeSearch e;
  e.minAngle = minAngle, e.maxAngle = maxAngle;
  e.minDir = minDir, e.maxDir = maxDir;
  e.firstHit = firstHit, e.firstDst = firstDst;
  e.ray = ray;
  return e;
}

bool FieldOfView::EdgeSearch::Bisects() const {
  // Halfway between two directions less than a right angle apart is their normalised sum; the
  // halves are then closer still.
  const glm::vec3 sum = minDir + maxDir;
  return std::abs(maxAngle - minAngle) <= 90.0f && glm::dot(sum, sum) > 1.0f;
}

namespace {

// Four floats of a search's row, and the operations of a step on them: with SSE2 one
// instruction each, otherwise lane by lane, rounding alike.
#if defined(__SSE2__)
using F4 = __m128;
inline F4 Load(const float* p) { return _mm_load_ps(p); }
inline F4 LoadU(const float* p) { return _mm_loadu_ps(p); }
inline void Store(float* p, F4 a) { _mm_store_ps(p, a); }
inline void StoreU(float* p, F4 a) { _mm_storeu_ps(p, a); }
inline F4 Splat(float x) { return _mm_set1_ps(x); }
inline F4 Add(F4 a, F4 b) { return _mm_add_ps(a, b); }
inline F4 Sub(F4 a, F4 b) { return _mm_sub_ps(a, b); }
inline F4 Mul(F4 a, F4 b) { return _mm_mul_ps(a, b); }
inline F4 Div(F4 a, F4 b) { return _mm_div_ps(a, b); }
inline F4 Sqrt(F4 a) { return _mm_sqrt_ps(a); }
inline F4 Abs(F4 a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
// Comparisons give all ones or zero a lane.
inline F4 Ge(F4 a, F4 b) { return _mm_cmpge_ps(a, b); }
inline F4 Lt(F4 a, F4 b) { return _mm_cmplt_ps(a, b); }
inline F4 Gt(F4 a, F4 b) { return _mm_cmpgt_ps(a, b); }
// Where two masks agree.
inline F4 Same(F4 a, F4 b) { return _mm_xor_ps(_mm_xor_ps(a, b), _mm_castsi128_ps(_mm_set1_epi32(-1))); }
inline F4 And(F4 a, F4 b) { return _mm_and_ps(a, b); }
inline F4 AndNot(F4 a, F4 b) { return _mm_andnot_ps(b, a); }  // a and not b
inline F4 Select(F4 m, F4 a, F4 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
inline int Bits(F4 m) { return _mm_movemask_ps(m); }
#else
struct F4 {
  float v[4];
};
template <typename Op>
inline F4 Each(F4 a, F4 b, Op op) {
  return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}
inline F4 Load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline F4 LoadU(const float* p) { return Load(p); }
inline void Store(float* p, F4 a) { std::copy(a.v, a.v + 4, p); }
inline void StoreU(float* p, F4 a) { Store(p, a); }
inline F4 Splat(float x) { return {{x, x, x, x}}; }
inline F4 Add(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x + y; }); }
inline F4 Sub(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x - y; }); }
inline F4 Mul(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x * y; }); }
inline F4 Div(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x / y; }); }
inline F4 Sqrt(F4 a) { return {{std::sqrt(a.v[0]), std::sqrt(a.v[1]), std::sqrt(a.v[2]), std::sqrt(a.v[3])}}; }
inline F4 Abs(F4 a) { return {{std::abs(a.v[0]), std::abs(a.v[1]), std::abs(a.v[2]), std::abs(a.v[3])}}; }
// Comparisons give 1 or 0 a lane.
inline F4 Ge(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x >= y ? 1.0f : 0.0f; }); }
inline F4 Lt(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x < y ? 1.0f : 0.0f; }); }
inline F4 Gt(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x > y ? 1.0f : 0.0f; }); }
inline F4 Same(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x == y ? 1.0f : 0.0f; }); }
inline F4 And(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x * y; }); }
inline F4 AndNot(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return y != 0.0f ? 0.0f : x; }); }
inline F4 Select(F4 m, F4 a, F4 b) {
  return {{m.v[0] != 0.0f ? a.v[0] : b.v[0], m.v[1] != 0.0f ? a.v[1] : b.v[1], m.v[2] != 0.0f ? a.v[2] : b.v[2],
           m.v[3] != 0.0f ? a.v[3] : b.v[3]}};
}
inline int Bits(F4 m) { return (m.v[0] != 0.0f) | (m.v[1] != 0.0f) << 1 | (m.v[2] != 0.0f) << 2 | (m.v[3] != 0.0f) << 3; }
#endif

}  // namespace

void FieldOfView::ResolveEdges() {
  Scratch& scratch = Shared();
  std::vector<EdgeSearch>& edges = scratch.edges;
  const size_t count = edges.size();
  if (edgeResolveIterations <= 0 || count == 0) return;
  const size_t groups = (count + 3) / 4, padded = 4 * groups, steps = size_t(edgeResolveIterations);
  scratch.edgeAmong.resize(count);
  scratch.edgeLanes.resize(groups);
  scratch.edgeSteps.resize(steps * kStepRows * padded);
  // Step s's row r.
  auto row = [&](size_t s, StepRow r) { return scratch.edgeSteps.data() + (s * kStepRows + r) * padded; };
  // Every ray of a bisecting search lies between its first two: only the colliders those can
  // meet need testing.
  bool allBisect = true;
  auto lay = [&](size_t k, const EdgeSearch& e) {
    EdgeLanes& g = scratch.edgeLanes[k / 4];
    const size_t j = k % 4;
    g.minX[j] = e.minDir.x, g.minY[j] = e.minDir.y, g.minZ[j] = e.minDir.z;
    g.maxX[j] = e.maxDir.x, g.maxY[j] = e.maxDir.y, g.maxZ[j] = e.maxDir.z;
    g.minAngle[j] = e.minAngle, g.maxAngle[j] = e.maxAngle;
    g.firstHit[j] = e.firstHit ? 1.0f : 0.0f, g.firstDst[j] = e.firstDst;
    g.minStep[j] = g.maxStep[j] = -1.0f;
  };
  for (size_t k = 0; k < count; ++k) {
    EdgeSearch& e = edges[k];
    e.bisects = e.Bisects();
    allBisect &= e.bisects;
    scratch.edgeAmong[k] = e.bisects ? fan_.Between(e.minDir, e.maxDir) : engine::RayFan::Among{};
    lay(k, e);
  }
  // The filling: a quarter turn apart, never cast.
  for (size_t k = count; k < padded; ++k)
    lay(k, EdgeSearch::Between(0.0f, Vector3::forward, 90.0f, Vector3::right, false, 0.0f, 0));
  const glm::vec3 origin = fan_.origin();
  const F4 tiny = Splat(1e-12f), inf = Splat(INFINITY), one = Splat(1.0f), two = Splat(2.0f), zero = Splat(0.0f);
  const F4 radius = Splat(viewRadius), threshold = Splat(edgeDstThreshold);
  for (size_t s = 0; s < steps; ++s) {
    float *dirX = row(s, kDirX), *dirY = row(s, kDirY), *dirZ = row(s, kDirZ);
    float *ux = row(s, kUnitX), *uy = row(s, kUnitY), *uz = row(s, kUnitZ);
    float* distances = row(s, kDistance);
    // Each search's next ray: halfway between its last two, their sum normalised, and that ray
    // normalised again as the fan would.
    int usable = 15;
    for (size_t n = 0; n < groups; ++n) {
      const EdgeLanes& g = scratch.edgeLanes[n];
      const F4 sx = Add(Load(g.minX), Load(g.maxX)), sy = Add(Load(g.minY), Load(g.maxY)),
               sz = Add(Load(g.minZ), Load(g.maxZ));
      const F4 inv = Div(one, Sqrt(Add(Add(Mul(sx, sx), Mul(sy, sy)), Mul(sz, sz))));
      const F4 dx = Mul(sx, inv), dy = Mul(sy, inv), dz = Mul(sz, inv);
      const F4 len = Sqrt(Add(Add(Mul(dx, dx), Mul(dy, dy)), Mul(dz, dz)));
      usable &= Bits(And(Ge(len, tiny), Lt(len, inf)));
      StoreU(dirX + 4 * n, dx), StoreU(dirY + 4 * n, dy), StoreU(dirZ + 4 * n, dz);
      StoreU(ux + 4 * n, Div(dx, len)), StoreU(uy + 4 * n, Div(dy, len)), StoreU(uz + 4 * n, Div(dz, len));
      StoreU(distances + 4 * n, Splat(-1.0f));
    }
    // A search over a right angle or more halves its angle instead, until it bisects.
    for (size_t k = 0; !allBisect && k < count; ++k) {
      EdgeSearch& e = edges[k];
      const EdgeLanes& g = scratch.edgeLanes[k / 4];
      const size_t j = k % 4;
      if (e.bisects) continue;
      e.minDir = {g.minX[j], g.minY[j], g.minZ[j]}, e.maxDir = {g.maxX[j], g.maxY[j], g.maxZ[j]};
      e.minAngle = g.minAngle[j], e.maxAngle = g.maxAngle[j];
      if (e.Bisects()) continue;
      const glm::vec3 dir = Dir((e.minAngle + e.maxAngle) / 2.0f);
      const float len = glm::length(dir);
      if (!(std::isfinite(len) && len >= 1e-12f)) usable = 0;
      dirX[k] = dir.x, dirY[k] = dir.y, dirZ[k] = dir.z;
      ux[k] = dir.x / len, uy[k] = dir.y / len, uz[k] = dir.z / len;
    }
    if (usable == 15) {
      fan_.Distances({ux, count}, {uy, count}, {uz, count}, scratch.edgeAmong, {distances, count}, viewRadius);
    } else {
      // Only rays the fan can take go to it: the rest meet nothing.
      for (size_t k = 0; k < count; ++k) {
        const float len = glm::length(glm::vec3(dirX[k], dirY[k], dirZ[k]));
        if (std::isfinite(len) && len >= 1e-12f)
          fan_.Distances({ux + k, 1}, {uy + k, 1}, {uz + k, 1}, {&scratch.edgeAmong[k], 1}, {distances + k, 1},
                         viewRadius);
      }
    }
    // The ray goes to the first ray's side when it agrees with it (hit or miss alike, and a
    // distance within the threshold), to the other side otherwise.
    for (size_t n = 0; n < groups; ++n) {
      EdgeLanes& g = scratch.edgeLanes[n];
      const F4 distance = LoadU(distances + 4 * n);
      const F4 hit = Ge(distance, zero), dst = Select(hit, distance, radius);
      const F4 agrees = AndNot(Same(hit, Gt(Load(g.firstHit), zero)), Gt(Abs(Sub(Load(g.firstDst), dst)), threshold));
      auto put = [&](float* minRow, float* maxRow, F4 v) {
        Store(minRow, Select(agrees, v, Load(minRow)));
        Store(maxRow, Select(agrees, Load(maxRow), v));
      };
      put(g.minX, g.maxX, LoadU(dirX + 4 * n)), put(g.minY, g.maxY, LoadU(dirY + 4 * n));
      put(g.minZ, g.maxZ, LoadU(dirZ + 4 * n));
      put(g.minStep, g.maxStep, Splat(float(s)));
      if (!allBisect) put(g.minAngle, g.maxAngle, Div(Add(Load(g.minAngle), Load(g.maxAngle)), two));
    }
  }
  // Each side's point is its last ray's: a hit's along the unit direction, a miss's along the
  // ray's own; zero where no ray landed.
  auto pointOf = [&](float step, size_t k) {
    const float* at = row(size_t(step), kDirX) + k;
    const float distance = at[kDistance * padded];
    const bool hit = distance >= 0.0f;
    const float* along = at + (hit ? kUnitX : kDirX) * padded;
    return origin + glm::vec3(along[0], along[padded], along[2 * padded]) * (hit ? distance : viewRadius);
  };
  for (size_t k = 0; k < count; ++k) {
    const EdgeLanes& g = scratch.edgeLanes[k / 4];
    const float minStep = g.minStep[k % 4], maxStep = g.maxStep[k % 4];
    if (minStep >= 0.0f) edges[k].minPoint = pointOf(minStep, k);
    if (maxStep >= 0.0f) edges[k].maxPoint = pointOf(maxStep, k);
  }
}

glm::vec3 FieldOfView::DirFromAngle(float angleInDegrees, bool angleIsGlobal) const {
  if (!angleIsGlobal) angleInDegrees += transform().eulerAngles().y;
  return {std::sin(angleInDegrees * kDegToRad), 0.0f, std::cos(angleInDegrees * kDegToRad)};
}

void FieldOfView::StartAttackingPlayer() { attack->SetTrigger("AttackOn"); }

}  // namespace hushwing::gameplay

using hushwing::gameplay::FieldOfView;

HUSHWING_COMPONENT(FieldOfView) {
  type.Field("viewRadius", &FieldOfView::viewRadius)
      .Field("viewAngle", &FieldOfView::viewAngle)
      .Field("targetMask", &FieldOfView::targetMask)
      .Field("obstacleMask", &FieldOfView::obstacleMask)
      .Field("meshResolution", &FieldOfView::meshResolution)
      .Field("edgeResolveIterations", &FieldOfView::edgeResolveIterations)
      .Field("edgeDstThreshold", &FieldOfView::edgeDstThreshold)
      .Field("viewMeshFilter", &FieldOfView::viewMeshFilter)
      .Field("attack", &FieldOfView::attack)
      .Method("StartAttackingPlayer", &FieldOfView::StartAttackingPlayer);
}
