// Guards: a patrolling guard that walks a closed loop of waypoints, pausing and turning at each,
// and a stationary guard that keeps the facing the level gives it. What a guard sees is up to the
// vision components on it or its children; they follow its position and facing.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace hushwing::gameplay {

class Guard : public engine::Behaviour {
 public:
  float speed = 5.0f;                          // units per second
  float waitTime = 0.3f;                       // pause at each waypoint, seconds
  float turnSpeed = 90.0f;                     // degrees per second
  float viewDistance = 0.0f;                   // length of the facing ray the desktop build may draw
  engine::Ref<engine::GameObject> pathHolder;  // its children, in order, are the waypoints

  void Start() override;

  // Walks the loop forever, starting at waypoints[0]. Needs at least two points.
  engine::Routine FollowPath(std::vector<glm::vec3> waypoints);
  // Turns on the spot, per frame, to the yaw 360 - φ, φ being the direction to `lookTarget`
  // measured from +x towards +z. The guard then faces at right angles to the target.
  engine::Routine TurnToFace(glm::vec3 lookTarget);

  // The waypoints built at start (x and z of each child, the guard's own height).
  const std::vector<glm::vec3>& waypoints() const { return waypoints_; }

 private:
  float CurrentYaw() const;
  void SetYaw(float yaw);

  std::vector<glm::vec3> waypoints_;
  // The yaw last set by a turn, read back while nothing else has turned the guard: the rotation's
  // own Euler read-back is a few ulps off, enough to flip a turn of exactly 180 degrees.
  float yaw_ = 0.0f;
  glm::quat yawRotation_{0.0f, 0.0f, 0.0f, 0.0f};
};

// Same settings as Guard; never moves or turns by itself.
class Guard_Static : public engine::Behaviour {
 public:
  float speed = 5.0f;
  float waitTime = 0.3f;
  float turnSpeed = 90.0f;
  float viewDistance = 0.0f;
  engine::Ref<engine::GameObject> pathHolder;
};

}  // namespace hushwing::gameplay
