// Things that move by themselves: a belt that carries what stands in its trigger volume, an
// object that creeps forward every physics step, and a back-and-forth swing.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/physics/physics.h"

namespace hushwing::gameplay {

// Moves every collider inside its trigger volume along the belt's forward axis, per physics step.
class BeltMove : public engine::Behaviour {
 public:
  float speed = 0.0f;  // units per second
  void OnTriggerStay(engine::Collider& other) override;
};

// Moves its own object along its forward axis by `speed` every physics step, unscaled by the step.
class ObjForward : public engine::Behaviour {
 public:
  float speed = 0.0f;  // units per physics step
  void FixedUpdate() override;
};

// Swings `Object` about its local z axis to 60 degrees and back over 3 s each way, forever.
class EAsignRoto : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> Object;
  void Start() override;
};

}  // namespace hushwing::gameplay
