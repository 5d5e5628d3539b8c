/*
 * Splits sight from its consequences: a coroutine begun at start refreshes canSeePlayer, and the
 * per-frame update reads that flag and fires the effects. The flag is the one link between them,
 * so between two checks the update acts on the last answer, which may be up to a wait old.
 */
#include "game/gameplay/field_of_view_attack.h"

#include "engine/core/mathf.h"
#include "engine/core/registry.h"
#include "engine/media/haptics.h"

namespace hushwing::gameplay {

using engine::Physics;
using engine::Vector3;

void FieldOFViewAttack::Start() { StartCoroutine(FOVRoutine()); }

engine::Routine FieldOFViewAttack::FOVRoutine() {
  const engine::WaitForSeconds wait(0.2f);
  // The wait comes before the check, so nothing is detected during the first 0.2 s.
  while (true) {
    co_await wait;
    FieldOfViewCheck();
  }
}

void FieldOFViewAttack::FieldOfViewCheck() {
  const glm::vec3 origin = transform().position();
  const int found = Physics::OverlapSphereNonAlloc(origin, radius, first_, targetMask);
  engine::Collider* target = found > 0 ? first_[0].get() : nullptr;
  // Cleared ahead of the early return, so a target that leaves the radius also resets the flag.
  canSeePlayer = false;
  if (!target) return;
  const glm::vec3 targetPosition = target->transform().position();
  const glm::vec3 directionToTarget = Vector3::Normalized(targetPosition - origin);
  // The opening is split evenly about the forward axis: an angle of 90 accepts directions less
  // than 45 degrees off it.
  if (Vector3::Angle(transform().forward(), directionToTarget) < angle / 2.0f) {
    const float distanceToTarget = Vector3::Distance(origin, targetPosition);
    // The ray ends at the target's position, so an obstacle behind it does not hide it.
    canSeePlayer = !Physics::Raycast(origin, directionToTarget, distanceToTarget, obstructionMask);
  }
}

void FieldOFViewAttack::Update() {
  if (!canSeePlayer) return;
  PlayerDeath->SetTrigger("Death");
  PlayerDeathPlant->SetTrigger("Death");
  plantBtn->SetActive(false);
  engine::Haptics::SoftImpact();
  sound->Play();
  BabyMove->SetTrigger("collOff");
  CeleBaby->SetTrigger("Cele");
  RetryUi->SetTrigger("Retry");
}

}  // namespace hushwing::gameplay

using hushwing::gameplay::FieldOFViewAttack;

HUSHWING_COMPONENT(FieldOFViewAttack) {
  type.Field("radius", &FieldOFViewAttack::radius)
      .Field("angle", &FieldOFViewAttack::angle)
      .Field("targetMask", &FieldOFViewAttack::targetMask)
      .Field("obstructionMask", &FieldOFViewAttack::obstructionMask)
      .Field("canSeePlayer", &FieldOFViewAttack::canSeePlayer)
      .Field("sound", &FieldOFViewAttack::sound)
      .Field("PlayerDeath", &FieldOFViewAttack::PlayerDeath)
      .Field("PlayerDeathPlant", &FieldOFViewAttack::PlayerDeathPlant)
      .Field("plantBtn", &FieldOFViewAttack::plantBtn)
      .Field("BabyMove", &FieldOFViewAttack::BabyMove)
      .Field("CeleBaby", &FieldOFViewAttack::CeleBaby)
      .Field("RetryUi", &FieldOFViewAttack::RetryUi);
}
