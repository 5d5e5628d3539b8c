// The zone that catches the hero: every 0.2 s it checks the first collider in range on the
// target layers; while that one is inside the half-angle with nothing in between, the kill
// sequence runs every frame.
#pragma once

#include <array>

#include "engine/core/behaviour.h"
#include "engine/core/routine.h"
#include "engine/media/animator.h"
#include "engine/media/audio.h"
#include "engine/physics/physics.h"

namespace hushwing::gameplay {

class FieldOFViewAttack : public engine::Behaviour {
 public:
  float radius = 0.0f;
  float angle = 0.0f;  // full opening, degrees
  engine::LayerMask targetMask;
  engine::LayerMask obstructionMask;
  bool canSeePlayer = false;
  engine::Ref<engine::AudioSource> sound;
  engine::Ref<engine::Animator> PlayerDeath;
  engine::Ref<engine::Animator> PlayerDeathPlant;
  engine::Ref<engine::GameObject> plantBtn;
  engine::Ref<engine::Animator> BabyMove;
  engine::Ref<engine::Animator> CeleBaby;
  engine::Ref<engine::Animator> RetryUi;

  void Start() override;
  void Update() override;

  engine::Routine FOVRoutine();
  void FieldOfViewCheck();

 private:
  std::array<engine::Ref<engine::Collider>, 1> first_;  // only the first collider found is looked at
};

}  // namespace hushwing::gameplay
