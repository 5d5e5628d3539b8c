/*
 * Drives the patrol as nested coroutines: the start-up code turns the path's children into points
 * at the guard's height, the walking routine steps towards the current point each frame, and on
 * arrival it pauses and then awaits the turning routine before walking on. Walking and turning
 * therefore never overlap.
 */
#include "game/gameplay/guard.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

namespace hushwing::gameplay {

using engine::Mathf;
using engine::Time;
using engine::Vector3;

void Guard::Start() {
  // Each point takes this height, so the walk stays level even when the path's children sit higher
  // or lower.
  const float height = transform().position().y;
  waypoints_.clear();
  if (pathHolder) {
    engine::Transform& path = pathHolder->transform();
    waypoints_.reserve(size_t(path.childCount()));
    for (int i = 0; i < path.childCount(); ++i) {
      const glm::vec3 p = path.GetChild(i).position();
      waypoints_.emplace_back(p.x, height, p.z);
    }
  }
  // A loop needs two points; with fewer the guard stands where the level put it.
  if (waypoints_.size() < 2) {
    engine::Debug::LogWarning(engine::Format("Guard '{0}': its path has {1} waypoint(s), two are needed to patrol; "
                                             "it stands still",
                                             name(), waypoints_.size()),
                              this);
    return;
  }
  // The routine takes the list by value and so walks its own copy, unaffected by later changes to
  // waypoints_.
  StartCoroutine(FollowPath(waypoints_));
}

engine::Routine Guard::FollowPath(std::vector<glm::vec3> waypoints) {
  if (waypoints.size() < 2) co_return;
  engine::Transform& self = transform();
  self.set_position(waypoints[0]);
  size_t targetWaypointIndex = 1;
  glm::vec3 targetWaypoint = waypoints[targetWaypointIndex];
  self.LookAt(targetWaypoint);
  while (true) {
    self.set_position(Vector3::MoveTowards(self.position(), targetWaypoint, speed * Time::deltaTime()));
    if (Vector3::Equal(self.position(), targetWaypoint)) {
      // Wraps round to close the loop: with three points, index 2 is followed by 0.
      targetWaypointIndex = (targetWaypointIndex + 1) % waypoints.size();
      targetWaypoint = waypoints[targetWaypointIndex];
      co_await engine::WaitForSeconds(waitTime);
      co_await TurnToFace(targetWaypoint);
    }
    co_await engine::NextFrame{};
  }
}

engine::Routine Guard::TurnToFace(glm::vec3 lookTarget) {
  const glm::vec3 d = Vector3::Normalized(lookTarget - transform().position());
  // For a target straight along +z, d is (0, 0, 1), phi is 90 and the goal is 270; along +x, phi
  // is 0 and the goal is 360, the same heading as 0.
  const float phi = std::atan2(d.z, d.x) * 57.29578f;
  const float targetAngle = 360.0f - phi;
  // The difference is taken the short way round, so a goal of 360 against a yaw of 0 already
  // counts as reached.
  while (std::abs(Mathf::DeltaAngle(CurrentYaw(), targetAngle)) > 0.05f) {
    SetYaw(Mathf::MoveTowardsAngle(CurrentYaw(), targetAngle, turnSpeed * Time::deltaTime()));
    co_await engine::NextFrame{};
  }
}

float Guard::CurrentYaw() const {
  const glm::quat q = transform().rotation();
  // The stored yaw counts only while the rotation is exactly the one saved with it. The initial
  // all-zero quaternion matches no real rotation, so the first read comes from the Euler angles.
  return q == yawRotation_ ? yaw_ : transform().eulerAngles().y;
}

void Guard::SetYaw(float yaw) {
  transform().set_eulerAngles(glm::vec3(0.0f, yaw, 0.0f));
  yaw_ = yaw;
  // Read back from the transform, not computed here, so that the exact comparison in CurrentYaw
  // holds until something else turns the guard.
  yawRotation_ = transform().rotation();
}

}  // namespace hushwing::gameplay

using hushwing::gameplay::Guard;
using hushwing::gameplay::Guard_Static;

HUSHWING_COMPONENT(Guard) {
  type.Field("speed", &Guard::speed)
      .Field("waitTime", &Guard::waitTime)
      .Field("turnSpeed", &Guard::turnSpeed)
      .Field("viewDistance", &Guard::viewDistance)
      .Field("pathHolder", &Guard::pathHolder);
}

HUSHWING_COMPONENT(Guard_Static) {
  type.Field("speed", &Guard_Static::speed)
      .Field("waitTime", &Guard_Static::waitTime)
      .Field("turnSpeed", &Guard_Static::turnSpeed)
      .Field("viewDistance", &Guard_Static::viewDistance)
      .Field("pathHolder", &Guard_Static::pathHolder);
}
