/*
 * Turns trigger contacts into effects: each handler first compares the entering collider's tag and
 * does nothing on a mismatch, then sets animation triggers and, in some cases, plays a sound,
 * clones an effect or removes an object. The handlers keep no record of earlier contacts. The tag
 * "CarHere" ties together the car's impact and the objects that vanish on its arrival. The
 * registrations at the end expose the fields by name.
 */
#include "game/gameplay/hazards.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/media/haptics.h"
#include "game/shared_keys.h"

namespace hushwing::gameplay {

// The new object is not handed back, so callers cannot move or remove it through this function.
void CloneAt(const engine::GameObject& original, const engine::Transform& at) {
  engine::Instantiate(original, at.position(), at.rotation());
}

void SW_ShockDeath::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(kPlayerTag)) return;
  shockPalyerAnim->SetTrigger("Death");
  shockPlantAnim->SetTrigger("Death");
  shockUiAnim->SetTrigger("Retry");
  Poda->SetActive(false);
  sound->Play();
  engine::Haptics::SoftImpact();
}

void Sw_Enemy::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(kPlayerTag)) return;
  PlayerDeath->SetTrigger("Death");
  RetryUi->SetTrigger("Retry");
  selfStop->SetTrigger("collOff");
  CeleBaby->SetTrigger("Cele");
}

void EnemyKnockOut::OnTriggerEnter(engine::Collider& other) {
  // The tag comes from the derived class's constructor: "Baby" for SW_ENEMY_DOWN, "BabyTwo" for
  // the other two. It is held as a view, which is fine for string literals but would dangle with a
  // temporary string.
  if (!other.CompareTag(tag_)) return;
  Object->SetTrigger("DeathAnim");
  inFunction->SetTrigger("OffSys");
}

void Sw_Car::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(kPlayerTag)) return;
  carActiveAnim->SetTrigger("caron");
  plantActiveAnim->SetTrigger("caron");
}

void Sw_CarHit::OnTriggerEnter(engine::Collider& other) {
  // Here the car is the one entering, so the test is on its tag and not the hero's as in Sw_Car.
  if (!other.CompareTag("CarHere")) return;
  carAgain->SetTrigger("caron");
  carAnim->SetTrigger("caroff");
  carPlantAnim->SetTrigger("caroff");
  enemyAnim->SetTrigger("carHit");
  enemyobjectAnim->SetTrigger("carHit");
  // The effect appears at this trigger's own position and rotation, not at the car's.
  CloneAt(*sparkleObj, transform());
  sound->Play();
}

void Sw_Destory::OnTriggerEnter(engine::Collider& other) {
  // Destroys the object that carries this component; the one that entered is left alone.
  if (other.CompareTag("CarHere")) engine::Destroy(gameObject());
}

void ESW_BeamTurn_1::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag("TurnBeam")) myAnimator->SetTrigger("TurnOne");
}

}  // namespace hushwing::gameplay

using namespace hushwing::gameplay;

HUSHWING_COMPONENT(SW_ShockDeath) {
  type.Field("shockPalyerAnim", &SW_ShockDeath::shockPalyerAnim)
      .Field("shockPlantAnim", &SW_ShockDeath::shockPlantAnim)
      .Field("shockUiAnim", &SW_ShockDeath::shockUiAnim)
      .Field("Poda", &SW_ShockDeath::Poda)
      .Field("sound", &SW_ShockDeath::sound);
}
HUSHWING_COMPONENT(Sw_Enemy) {
  type.Field("PlayerDeath", &Sw_Enemy::PlayerDeath)
      .Field("selfStop", &Sw_Enemy::selfStop)
      .Field("CeleBaby", &Sw_Enemy::CeleBaby)
      .Field("RetryUi", &Sw_Enemy::RetryUi);
}
// The two fields belong to the shared base, but each component registers through a builder of its
// own type, hence a template. A field added to EnemyKnockOut needs adding just once, here.
template <typename T>
static void KnockOutFields(engine::TypeBuilder<T>& type) {
  type.Field("Object", &EnemyKnockOut::Object).Field("inFunction", &EnemyKnockOut::inFunction);
}
HUSHWING_COMPONENT(SW_ENEMY_DOWN) { KnockOutFields(type); }
HUSHWING_COMPONENT(SW_ENEMY_DOWN_Two) { KnockOutFields(type); }
HUSHWING_COMPONENT(Sw_EnemyBaby_Two) { KnockOutFields(type); }
HUSHWING_COMPONENT(Sw_Car) {
  type.Field("carActiveAnim", &Sw_Car::carActiveAnim).Field("plantActiveAnim", &Sw_Car::plantActiveAnim);
}
HUSHWING_COMPONENT(Sw_CarHit) {
  type.Field("carAnim", &Sw_CarHit::carAnim)
      .Field("carAgain", &Sw_CarHit::carAgain)
      .Field("carPlantAnim", &Sw_CarHit::carPlantAnim)
      .Field("sparkleObj", &Sw_CarHit::sparkleObj)
      .Field("enemyAnim", &Sw_CarHit::enemyAnim)
      .Field("enemyobjectAnim", &Sw_CarHit::enemyobjectAnim)
      .Field("sound", &Sw_CarHit::sound);
}
HUSHWING_COMPONENT(Sw_Destory) {}
HUSHWING_COMPONENT(ESW_BeamTurn_1) { type.Field("myAnimator", &ESW_BeamTurn_1::myAnimator); }
