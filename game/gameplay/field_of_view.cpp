#include "game/gameplay/field_of_view.h"

#include <algorithm>
#include <cmath>
#include <span>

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

void FieldOfView::Reserve(int stepCount) {
  stepCount = std::max(stepCount, 0);
  if (stepCount <= reservedSteps_) return;
  reservedSteps_ = stepCount;
  const size_t points = size_t(stepCount) * 3 + 1, vertices = points + 1;
  viewPoints_.reserve(points);
  vertices_.assign(vertices, Vector3::zero);
  if (!viewMesh) return;
  viewMesh->SetFan(vertices_, Vector3::up);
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

// The fan's directions come from turning the last one by the step; an exact one every so many
// keeps the rounding from adding up.
constexpr int kExactEvery = 16;

// One ray of the fan. Inlined into the fan's loop: the direction stays in registers instead of a
// round trip through memory that the next load cannot take from the two stores.
[[gnu::always_inline]] inline FieldOfView::ViewCastInfo CastInFan(const engine::RayFan& fan, float radius, float angle,
                                                                  glm::vec3 dir) {
  engine::RaycastHit hit;
  if (fan.Raycast(dir, hit, radius)) return {true, hit.point, hit.distance, angle, dir};
  return {false, fan.origin() + dir * radius, radius, angle, dir};
}

}  // namespace

void FieldOfView::DrawFieldOfView() {
  const int stepCount = Mathf::RoundToInt(viewAngle * meshResolution);
  Reserve(stepCount);
  // Under half a ray per cone there is one ray, along the cone's left edge.
  const float stepAngleSize = stepCount > 0 ? viewAngle / float(stepCount) : 0.0f;
  const float yaw = transform().eulerAngles().y;
  const glm::mat4 localToWorld = transform().localToWorldMatrix();
  const glm::vec3 origin(localToWorld[3]);
  fan_.Gather(origin, viewRadius, obstacleMask);
  const float turnCos = std::cos(stepAngleSize * kDegToRad), turnSin = std::sin(stepAngleSize * kDegToRad);
  viewPoints_.clear();
  ViewCastInfo oldViewCast;
  glm::vec3 dir(0.0f);
  for (int i = 0; i <= stepCount; ++i) {
    const float angle = yaw - viewAngle / 2.0f + stepAngleSize * float(i);
    dir = i % kExactEvery == 0 ? Dir(angle)
                               : glm::vec3(dir.x * turnCos + dir.z * turnSin, 0.0f, dir.z * turnCos - dir.x * turnSin);
    const ViewCastInfo newViewCast = CastInFan(fan_, viewRadius, angle, dir);
    if (i > 0) {
      const bool edgeDstThresholdExceeded = std::abs(oldViewCast.dst - newViewCast.dst) > edgeDstThreshold;
      if (oldViewCast.hit != newViewCast.hit || (oldViewCast.hit && newViewCast.hit && edgeDstThresholdExceeded)) {
        const EdgeInfo edge = FindEdgeInFan(oldViewCast, newViewCast);
        if (!Vector3::Equal(edge.pointA, Vector3::zero)) viewPoints_.push_back(edge.pointA);
        if (!Vector3::Equal(edge.pointB, Vector3::zero)) viewPoints_.push_back(edge.pointB);
      }
    }
    viewPoints_.push_back(newViewCast.point);
    oldViewCast = newViewCast;
  }

  const size_t vertexCount = viewPoints_.size() + 1;
  vertices_[0] = Vector3::zero;
  const glm::mat4 worldToLocal = glm::inverse(localToWorld);
  for (size_t k = 0; k < viewPoints_.size(); ++k)
    vertices_[k + 1] = glm::vec3(worldToLocal * glm::vec4(viewPoints_[k], 1.0f));
  if (!viewMesh) return;
  // The fan lies in the world's horizontal plane through the origin: one normal for all, up
  // when the rays turn clockwise seen from above (normals go by the transpose of the matrix).
  const glm::vec3 up = glm::normalize(glm::transpose(glm::mat3(localToWorld)) * Vector3::up);
  viewMesh->SetFan(std::span(vertices_.data(), vertexCount), stepAngleSize < 0.0f ? -up : up);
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

FieldOfView::ViewCastInfo FieldOfView::FanCast(float globalAngle, glm::vec3 dir) const {
  return CastInFan(fan_, viewRadius, globalAngle, dir);
}

FieldOfView::EdgeInfo FieldOfView::FindEdgeInFan(ViewCastInfo minViewCast, ViewCastInfo maxViewCast) const {
  float minAngle = minViewCast.angle;
  float maxAngle = maxViewCast.angle;
  glm::vec3 minDir = minViewCast.direction, maxDir = maxViewCast.direction;
  glm::vec3 minPoint = Vector3::zero;
  glm::vec3 maxPoint = Vector3::zero;
  for (int i = 0; i < edgeResolveIterations; ++i) {
    const float angle = (minAngle + maxAngle) / 2.0f;
    // Halfway between two directions less than a right angle apart is their normalised sum.
    const glm::vec3 sum = minDir + maxDir;
    const bool bisect = std::abs(maxAngle - minAngle) <= 90.0f && glm::dot(sum, sum) > 1.0f;
    const glm::vec3 dir = bisect ? sum * (1.0f / std::sqrt(glm::dot(sum, sum))) : Dir(angle);
    const ViewCastInfo newViewCast = FanCast(angle, dir);
    // Always measured against the first ray, not the latest one on its side.
    const bool edgeDstThresholdExceeded = std::abs(minViewCast.dst - newViewCast.dst) > edgeDstThreshold;
    if (newViewCast.hit == minViewCast.hit && !edgeDstThresholdExceeded) {
      minAngle = angle;
      minDir = dir;
      minPoint = newViewCast.point;
    } else {
      maxAngle = angle;
      maxDir = dir;
      maxPoint = newViewCast.point;
    }
  }
  return {minPoint, maxPoint};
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
