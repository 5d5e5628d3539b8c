// Teleport pads: one sends the hero and its plant form to a destination, the other marks the
// point where a current goes off.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/media/animator.h"
#include "engine/media/audio.h"
#include "engine/physics/physics.h"

namespace hushwing::gameplay {

// Moves both forms of the hero to `teleLoc` (positions only), whichever of them is visible.
class Teleport : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> PlayerTele;
  engine::Ref<engine::GameObject> Plantele;
  engine::Ref<engine::GameObject> teleLoc;
  engine::Ref<engine::GameObject> sparkleObj;
  engine::Ref<engine::AudioSource> sound;
  void OnTriggerEnter(engine::Collider& other) override;
};

class Sw_TelePoint : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> currentAnim;
  engine::Ref<engine::GameObject> sparkleObj;
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace hushwing::gameplay
