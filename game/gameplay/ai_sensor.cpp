/*
 * Polls for nearby colliders on a timer and tests single objects against a wedge-shaped view.
 * Start derives the scan interval, Update counts it down and calls Scan, which refills the shared
 * buffer and its count. IsInSight works from current positions and a linecast instead of that
 * buffer, so it doesn't depend on scan timing.
 */
#include "game/gameplay/ai_sensor.h"

#include <cmath>
#include <vector>

#include "engine/core/mathf.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

namespace hushwing::gameplay {

using engine::Physics;
using engine::Vector3;

void AiSensor::Start() { scanInterval = 1.0f / float(scanFreguency); }

void AiSensor::Update() {
  scanTimer -= engine::Time::deltaTime();
  if (scanTimer < 0.0f) {
    // Adding the interval instead of resetting carries the overshoot forward: at 30 scans per
    // second, a timer at -0.02 becomes about 0.013. At most one scan runs per frame.
    scanTimer += scanInterval;
    Scan();
  }
}

void AiSensor::Scan() {
  // Only the first `count` entries belong to the latest scan; trigger colliders are included.
  count = Physics::OverlapSphereNonAlloc(transform().position(), distance, colliders, layers,
                                         engine::QueryTriggerInteraction::Collide);
}

bool AiSensor::IsInSight(const engine::GameObject& obj) const {
  glm::vec3 origin = transform().position();
  glm::vec3 dest = obj.transform().position();
  glm::vec3 direction = dest - origin;
  if (direction.y < 0.0f || direction.y > hieght) return false;
  // Flattened so that a height difference doesn't widen the angle compared below.
  direction.y = 0.0f;
  if (Vector3::Angle(direction, transform().forward()) > angle) return false;
  // Both ends sit at half the wedge's height, so the occlusion line runs level.
  origin.y += hieght / 2.0f;
  dest.y = origin.y;
  return !Physics::Linecast(origin, dest, occlusionLayers);
}

std::shared_ptr<engine::Mesh> AiSensor::CreateWedgeMssh() const {
  constexpr int kSegments = 10;
  auto along = [this](float degrees) {  // R(θ)·F·d, F the forward axis
    const float r = degrees * engine::Mathf::Deg2Rad;
    return glm::vec3(std::sin(r), 0.0f, std::cos(r)) * distance;
  };
  const glm::vec3 up = Vector3::up * hieght;
  const glm::vec3 bottomCenter = Vector3::zero, bottomLeft = along(-angle), bottomRight = along(angle);
  const glm::vec3 topCenter = bottomCenter + up, topLeft = bottomLeft + up, topRight = bottomRight + up;

  std::vector<glm::vec3> v;
  v.reserve(12 + kSegments * 12);
  auto tri = [&v](glm::vec3 a, glm::vec3 b, glm::vec3 c) { v.insert(v.end(), {a, b, c}); };
  tri(bottomCenter, bottomLeft, topLeft);  // left side
  tri(topLeft, topCenter, bottomCenter);
  tri(bottomCenter, topCenter, topRight);  // right side
  tri(topRight, bottomRight, bottomCenter);
  // With angle 30 each segment spans 6 degrees, the first from -30 to -24.
  const float delta = angle * 2.0f / float(kSegments);
  for (int s = 0; s < kSegments; ++s) {
    const float a = -angle + float(s) * delta;
    const glm::vec3 bl = along(a), br = along(a + delta);
    const glm::vec3 tl = bl + up, tr = br + up;
    tri(bl, br, tr);  // far side
    tri(tr, tl, bl);
    tri(topCenter, tl, tr);     // top
    tri(bottomCenter, br, bl);  // bottom
  }
  // Indices simply count up because every triangle has its own three vertices, which keeps normals
  // separate per face.
  std::vector<int> triangles(v.size());
  for (size_t i = 0; i < triangles.size(); ++i) triangles[i] = int(i);

  auto wedge = std::make_shared<engine::Mesh>();
  wedge->SetVertices(v);
  wedge->SetTriangles(triangles);
  wedge->RecalculateNormals();
  return wedge;
}

}  // namespace hushwing::gameplay

using hushwing::gameplay::AiSensor;

HUSHWING_COMPONENT(AiSensor) {
  type.Field("distance", &AiSensor::distance)
      .Field("angle", &AiSensor::angle)
      .Field("hieght", &AiSensor::hieght)
      .Field("meshColor", &AiSensor::meshColor)
      .Field("scanFreguency", &AiSensor::scanFreguency)
      .Field("layers", &AiSensor::layers)
      .Field("occlusionLayers", &AiSensor::occlusionLayers);
}
