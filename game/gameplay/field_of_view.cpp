#include "game/gameplay/field_of_view.h"

#include <algorithm>
#include <cmath>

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
  const size_t points = size_t(stepCount) * 3 + 1, vertices = points + 1, indices = (vertices - 2) * 3;
  viewPoints_.reserve(points);
  vertices_.assign(vertices, Vector3::zero);
  triangles_.assign(indices, 0);
  if (!viewMesh) return;
  viewMesh->Clear();
  viewMesh->SetVertices(vertices_);
  viewMesh->SetTriangles(triangles_);
  viewMesh->RecalculateNormals();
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

void FieldOfView::DrawFieldOfView() {
  const int stepCount = Mathf::RoundToInt(viewAngle * meshResolution);
  Reserve(stepCount);
  // Under half a ray per cone there is one ray, along the cone's left edge.
  const float stepAngleSize = stepCount > 0 ? viewAngle / float(stepCount) : 0.0f;
  const float yaw = transform().eulerAngles().y;
  const glm::vec3 origin = transform().position();
  viewPoints_.clear();
  ViewCastInfo oldViewCast;
  for (int i = 0; i <= stepCount; ++i) {
    const float angle = yaw - viewAngle / 2.0f + stepAngleSize * float(i);
    const ViewCastInfo newViewCast = ViewCastFrom(origin, angle);
    if (i > 0) {
      const bool edgeDstThresholdExceeded = std::abs(oldViewCast.dst - newViewCast.dst) > edgeDstThreshold;
      if (oldViewCast.hit != newViewCast.hit || (oldViewCast.hit && newViewCast.hit && edgeDstThresholdExceeded)) {
        const EdgeInfo edge = FindEdgeFrom(origin, oldViewCast, newViewCast);
        if (!Vector3::Equal(edge.pointA, Vector3::zero)) viewPoints_.push_back(edge.pointA);
        if (!Vector3::Equal(edge.pointB, Vector3::zero)) viewPoints_.push_back(edge.pointB);
      }
    }
    viewPoints_.push_back(newViewCast.point);
    oldViewCast = newViewCast;
  }

  const int vertexCount = int(viewPoints_.size()) + 1;
  vertices_.resize(size_t(vertexCount));
  vertices_[0] = Vector3::zero;
  const glm::mat4 worldToLocal = glm::inverse(transform().localToWorldMatrix());
  for (size_t k = 0; k < viewPoints_.size(); ++k)
    vertices_[k + 1] = glm::vec3(worldToLocal * glm::vec4(viewPoints_[k], 1.0f));
  triangles_.resize(size_t(std::max(0, vertexCount - 2) * 3));
  for (int k = 0; k < vertexCount - 2; ++k) {
    triangles_[size_t(k) * 3] = 0;
    triangles_[size_t(k) * 3 + 1] = k + 1;
    triangles_[size_t(k) * 3 + 2] = k + 2;
  }
  if (!viewMesh) return;
  viewMesh->Clear();
  viewMesh->SetVertices(vertices_);
  viewMesh->SetTriangles(triangles_);
  viewMesh->RecalculateNormals();
}

FieldOfView::ViewCastInfo FieldOfView::ViewCast(float globalAngle) const {
  return ViewCastFrom(transform().position(), globalAngle);
}

FieldOfView::EdgeInfo FieldOfView::FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast) const {
  return FindEdgeFrom(transform().position(), minViewCast, maxViewCast);
}

FieldOfView::ViewCastInfo FieldOfView::ViewCastFrom(glm::vec3 origin, float globalAngle) const {
  const glm::vec3 dir = DirFromAngle(globalAngle, true);
  engine::RaycastHit hit;
  if (Physics::Raycast(origin, dir, hit, viewRadius, obstacleMask)) return {true, hit.point, hit.distance, globalAngle};
  return {false, origin + dir * viewRadius, viewRadius, globalAngle};
}

FieldOfView::EdgeInfo FieldOfView::FindEdgeFrom(glm::vec3 origin, ViewCastInfo minViewCast,
                                                ViewCastInfo maxViewCast) const {
  float minAngle = minViewCast.angle;
  float maxAngle = maxViewCast.angle;
  glm::vec3 minPoint = Vector3::zero;
  glm::vec3 maxPoint = Vector3::zero;
  for (int i = 0; i < edgeResolveIterations; ++i) {
    const float angle = (minAngle + maxAngle) / 2.0f;
    const ViewCastInfo newViewCast = ViewCastFrom(origin, angle);
    // Always measured against the first ray, not the latest one on its side.
    const bool edgeDstThresholdExceeded = std::abs(minViewCast.dst - newViewCast.dst) > edgeDstThreshold;
    if (newViewCast.hit == minViewCast.hit && !edgeDstThresholdExceeded) {
      minAngle = angle;
      minPoint = newViewCast.point;
    } else {
      maxAngle = angle;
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
