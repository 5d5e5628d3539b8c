/*
 * Handlers for the two pads, each ignoring everything but the hero's tag before it moves objects
 * or plays effects.
 */
#include "game/gameplay/teleport.h"

#include "engine/core/registry.h"
#include "engine/media/haptics.h"
#include "game/gameplay/hazards.h"
#include "game/shared_keys.h"

namespace hushwing::gameplay {

void Teleport::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(kPlayerTag)) return;
  // Copied into a local before either form moves, so both land on the same point even if teleLoc
  // is attached to one of them.
  const glm::vec3 destination = teleLoc->transform().position();
  PlayerTele->transform().set_position(destination);
  Plantele->transform().set_position(destination);
  // The sparkle is cloned at the pad the hero left, not at the destination.
  CloneAt(*sparkleObj, transform());
  sound->Play();
  engine::Haptics::SoftImpact();
}

// Moves nothing: it only sets the animator trigger and leaves a sparkle at its own place.
void Sw_TelePoint::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(kPlayerTag)) return;
  currentAnim->SetTrigger("CurrOff");
  CloneAt(*sparkleObj, transform());
}

}  // namespace hushwing::gameplay

using namespace hushwing::gameplay;

HUSHWING_COMPONENT(Teleport) {
  type.Field("PlayerTele", &Teleport::PlayerTele)
      .Field("Plantele", &Teleport::Plantele)
      .Field("teleLoc", &Teleport::teleLoc)
      .Field("sparkleObj", &Teleport::sparkleObj)
      .Field("sound", &Teleport::sound);
}
HUSHWING_COMPONENT(Sw_TelePoint) {
  type.Field("currentAnim", &Sw_TelePoint::currentAnim).Field("sparkleObj", &Sw_TelePoint::sparkleObj);
}
