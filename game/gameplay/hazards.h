// Hazards and knock-outs: trigger volumes that react to one tag by setting animation triggers,
// switching objects off, cloning effects and playing sounds. Every entry repeats the effects.
#pragma once

#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/media/animator.h"
#include "engine/media/audio.h"
#include "engine/physics/physics.h"

namespace hushwing::gameplay {

// An electrified floor: kills the hero.
class SW_ShockDeath : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> shockPalyerAnim;
  engine::Ref<engine::Animator> shockPlantAnim;
  engine::Ref<engine::Animator> shockUiAnim;
  engine::Ref<engine::GameObject> Poda;
  engine::Ref<engine::AudioSource> sound;
  void OnTriggerEnter(engine::Collider& other) override;
};

// An enemy the hero must not run into.
class Sw_Enemy : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> PlayerDeath;
  engine::Ref<engine::Animator> selfStop;
  engine::Ref<engine::Animator> CeleBaby;
  engine::Ref<engine::Animator> RetryUi;
  void OnTriggerEnter(engine::Collider& other) override;
};

// Knocks an enemy out when the object with its tag arrives.
class EnemyKnockOut : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> Object;
  engine::Ref<engine::Animator> inFunction;
  void OnTriggerEnter(engine::Collider& other) override;

 protected:
  explicit EnemyKnockOut(std::string_view tag) : tag_(tag) {}

 private:
  std::string_view tag_;
};

class SW_ENEMY_DOWN : public EnemyKnockOut {
 public:
  SW_ENEMY_DOWN() : EnemyKnockOut("Baby") {}
};
class SW_ENEMY_DOWN_Two : public EnemyKnockOut {
 public:
  SW_ENEMY_DOWN_Two() : EnemyKnockOut("BabyTwo") {}
};
class Sw_EnemyBaby_Two : public EnemyKnockOut {
 public:
  Sw_EnemyBaby_Two() : EnemyKnockOut("BabyTwo") {}
};

// The hero sets the car rolling.
class Sw_Car : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> carActiveAnim;
  engine::Ref<engine::Animator> plantActiveAnim;
  void OnTriggerEnter(engine::Collider& other) override;
};

// Where the rolling car hits an enemy.
class Sw_CarHit : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> carAnim;
  engine::Ref<engine::Animator> carAgain;
  engine::Ref<engine::Animator> carPlantAnim;
  engine::Ref<engine::GameObject> sparkleObj;
  engine::Ref<engine::Animator> enemyAnim;
  engine::Ref<engine::Animator> enemyobjectAnim;
  engine::Ref<engine::AudioSource> sound;
  void OnTriggerEnter(engine::Collider& other) override;
};

// Goes away when the car reaches it.
class Sw_Destory : public engine::Behaviour {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

class ESW_BeamTurn_1 : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> myAnimator;
  void OnTriggerEnter(engine::Collider& other) override;
};

// A clone of `original` at `at`'s position and rotation, left in the level.
void CloneAt(const engine::GameObject& original, const engine::Transform& at);

}  // namespace hushwing::gameplay
