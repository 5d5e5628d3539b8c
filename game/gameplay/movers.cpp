/*
 * Moves objects through their transforms: two movers step by hand on physics callbacks, and the
 * third hands its swing to a tween at start.
 */
#include "game/gameplay/movers.h"

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/media/tween.h"

namespace hushwing::gameplay {

void BeltMove::OnTriggerStay(engine::Collider& other) {
  engine::Transform& moved = other.transform();
  // Scaled by time: speed 2 with a step of 0.02 s shifts the object 0.04 units.
  moved.set_position(moved.position() + transform().forward() * speed * engine::Time::deltaTime());
}

void ObjForward::FixedUpdate() {
  // At 50 steps a second, speed 0.1 gives 5 units per second; changing the step rate changes the
  // pace.
  transform().Translate(glm::vec3(0.0f, 0.0f, 1.0f) * speed, engine::Transform::Space::Self);
}

void EAsignRoto::Start() {
  engine::Tween::RotateAxis(Object->transform(), engine::Axis::Z, 60.0f, 3.0f)
      .SetEase(engine::Ease::InOutSine)
      .SetLoops(-1, engine::LoopType::Yoyo);
}

}  // namespace hushwing::gameplay

using namespace hushwing::gameplay;

HUSHWING_COMPONENT(BeltMove) { type.Field("speed", &BeltMove::speed); }
HUSHWING_COMPONENT(ObjForward) { type.Field("speed", &ObjForward::speed); }
HUSHWING_COMPONENT(EAsignRoto) { type.Field("Object", &EAsignRoto::Object); }
