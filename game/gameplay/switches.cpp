/*
 * Reactions of the puzzle pieces to being touched. A handler compares the tag of the entering
 * collider and, on a match, fires animator triggers, switches objects on or off, clones an effect
 * at its own transform, plays a sound or destroys its own object. The handlers keep no state
 * between calls, so what has already happened lives in the animators and objects they point at.
 * Power_Button stands apart: it reacts to collisions instead of triggers and swaps a material. The
 * blocks at the end register every component with its fields, and for cbtreeone also its two
 * methods.
 */
#include "game/gameplay/switches.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/media/haptics.h"
#include "game/gameplay/hazards.h"
#include "game/shared_keys.h"

namespace hushwing::gameplay {

void Switch::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag(kPlayerTag)) myAnimationController->SetTrigger("Yes");
}

// The early return filters out other colliders before any effect starts. The clone is placed at
// this object's transform, while Trigger is a separate reference and may be any object.
void SwitchKey::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(kPlayerTag)) return;
  CloneAt(*sparkleObj, transform());
  Trigger->SetActive(false);
  sound->Play();
  engine::Haptics::SoftImpact();
}

void SwitchPlant::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag("CoolPlant")) myAnimationController->SetTrigger("PlantSize");
}

// Destroys the object that carries this component, not the plant that entered.
void Sw_Plant_Des::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag("CoolPlant")) engine::Destroy(gameObject());
}

// One touch by the plant settles the whole puzzle: the three sparkles go on and the key, its
// trigger and the bars go off. Hole is an animator, so it gets a trigger and its object stays
// active.
void Plant_Key::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag("CoolPlant")) return;
  sound->Play();
  sparkleKey->SetActive(true);
  sparkleHole->SetActive(true);
  sparkleBars->SetActive(true);
  Key->SetActive(false);
  KeyTrigger->SetActive(false);
  Hole->SetTrigger("Yes");
  Bars->SetActive(false);
}

// Reacts to an object tagged "Key"; the hero walking in does nothing. A single entry drives four
// separate animators, and the two key animators share the trigger name "KeyOff", so both
// controllers need a parameter of that name.
void Sw_Button::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag("Key")) return;
  sound->Play();
  CloneAt(*sparkleObj, transform());
  myAnimator->SetTrigger("Yes");
  KeyAnimator->SetTrigger("KeyOff");
  plantKeyAnimator->SetTrigger("KeyOff");
  GateAnimator->SetTrigger("Yes");
}

// Same tag as Sw_Button, but it only sets "Yes" on two animators, with no clone and no sound.
void Sw_Gate::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag("Key")) return;
  myAnimationController->SetTrigger("Yes");
  GateAnim->SetTrigger("Yes");
}

void Sw_Key_Collect::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag("Key")) KeyActive->SetTrigger("KeyActive");
}

// The same animator gets a different trigger for each form: "chick" for the hero's tag, "plant"
// for the plant's. Any other tag leaves it untouched.
void Sw_Blocks::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag(kPlayerTag)) AnimCont->SetTrigger("chick");
  if (other.CompareTag("CoolPlant")) AnimCont->SetTrigger("plant");
}

void Sw_Booth::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag(kPlayerTag)) boothOpen->SetTrigger("DoorYes");
}

void Sw_BoothClose::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag(kPlayerTag)) boothClose->SetTrigger("DoorClose");
}

// Differs from PButt_2 only in the trigger name, so both may point at one animator and it can
// still tell which button the beam hit.
void PButt_1::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag("Beam")) currentAnim->SetTrigger("ButtonOne");
}

void PButt_2::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag("Beam")) currentAnim->SetTrigger("ButtonTwo");
}

void Sw_Power_Button::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(kPlayerTag)) return;
  myAnimationController->SetTrigger("Yes");
  sound->Play();
}

void SW_Current_Off::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(kPlayerTag)) return;
  currentAnim->SetTrigger("CurrOff");
  sound->Play();
}

// The clone appears at this object's transform, wherever the beam touched the volume.
void Sw_Happener::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag("Beam")) CloneAt(*cageObj, transform());
}

void Sw_DesHAp::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(kPlayerTag)) return;
  CloneAt(*sparkleObj, transform());
  // Destroyed with a delay of 0.5 instead of at once, so the object is still there when the sound
  // starts on the next line.
  engine::Destroy(gameObject(), 0.5f);
  sound->Play();
}

void SwPlayerDes::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag(kPlayerTag)) engine::Destroy(gameObject());
}

void Sw_Sound::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag(kPlayerTag)) sound->Play();
}

void Sw_Sound_Block::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(kPlayerTag)) return;
  sound->Play();
  // The same pattern as Sound_DelayDesy, which passes 0.3: the longer delay here leaves the object
  // in place for longer after the sound starts.
  engine::Destroy(gameObject(), 5.0f);
}

void Sound_DelayDesy::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(kPlayerTag)) return;
  sound->Play();
  engine::Destroy(gameObject(), 0.3f);
}

// Fetches the renderer from its own object, replacing whatever the registered rend field held, and
// starts with material 0. rend must be set before Show, which uses it without a check.
void Power_Button::Start() {
  rend = GetComponent<engine::Renderer>();
  rend->set_enabled(true);
  Show(0);
}

// Every new collision decides the material afresh: the hero gives index 1, and anything else, or a
// collision without a game object, gives index 0. Leaving contact changes nothing, since only
// entering is handled.
void Power_Button::OnCollisionEnter(const engine::Collision& collision) {
  Show(collision.gameObject && collision.gameObject->CompareTag(kPlayerTag) ? 1 : 0);
}

// The check is made per index, not for both at once: with one material in the list Show(0) works,
// while Show(1) logs the error and leaves the current material on.
void Power_Button::Show(size_t index) {
  // Reading past the list would be undefined; a button short of materials says so instead.
  if (index >= material.size()) {
    engine::Debug::LogError(engine::Format("Power_Button '{0}': needs two materials, has {1}", name(), material.size()),
                            this);
    return;
  }
  rend->set_sharedMaterial(material[index]);
}

// Both methods set a trigger on the same animator. They are registered by name below, so renaming
// them in C++ also means touching the registration.
void cbtreeone::setone() { boxsetone->SetTrigger("TouchOne"); }
void cbtreeone::setTwo() { boxsetone->SetTrigger("TouchTwo"); }

}  // namespace hushwing::gameplay

using namespace hushwing::gameplay;

// The string is the name the member is registered under. It is separate from the C++ identifier,
// so the two must be kept in step by hand.
HUSHWING_COMPONENT(Switch) { type.Field("myAnimationController", &Switch::myAnimationController); }
HUSHWING_COMPONENT(SwitchKey) {
  type.Field("sparkleObj", &SwitchKey::sparkleObj)
      .Field("Trigger", &SwitchKey::Trigger)
      .Field("sound", &SwitchKey::sound);
}
HUSHWING_COMPONENT(SwitchPlant) { type.Field("myAnimationController", &SwitchPlant::myAnimationController); }
// An empty body still registers the type; it merely has no fields to list.
HUSHWING_COMPONENT(Sw_Plant_Des) {}
HUSHWING_COMPONENT(Plant_Key) {
  type.Field("sparkleKey", &Plant_Key::sparkleKey)
      .Field("sparkleHole", &Plant_Key::sparkleHole)
      .Field("sparkleBars", &Plant_Key::sparkleBars)
      .Field("Key", &Plant_Key::Key)
      .Field("KeyTrigger", &Plant_Key::KeyTrigger)
      .Field("Hole", &Plant_Key::Hole)
      .Field("Bars", &Plant_Key::Bars)
      .Field("sound", &Plant_Key::sound);
}
HUSHWING_COMPONENT(Sw_Button) {
  type.Field("sparkleObj", &Sw_Button::sparkleObj)
      .Field("myAnimator", &Sw_Button::myAnimator)
      .Field("KeyAnimator", &Sw_Button::KeyAnimator)
      .Field("plantKeyAnimator", &Sw_Button::plantKeyAnimator)
      .Field("GateAnimator", &Sw_Button::GateAnimator)
      .Field("sound", &Sw_Button::sound);
}
HUSHWING_COMPONENT(Sw_Gate) {
  type.Field("myAnimationController", &Sw_Gate::myAnimationController).Field("GateAnim", &Sw_Gate::GateAnim);
}
HUSHWING_COMPONENT(Sw_Key_Collect) { type.Field("KeyActive", &Sw_Key_Collect::KeyActive); }
HUSHWING_COMPONENT(Sw_Blocks) { type.Field("AnimCont", &Sw_Blocks::AnimCont); }
HUSHWING_COMPONENT(Sw_Booth) { type.Field("boothOpen", &Sw_Booth::boothOpen); }
HUSHWING_COMPONENT(Sw_BoothClose) { type.Field("boothClose", &Sw_BoothClose::boothClose); }
HUSHWING_COMPONENT(PButt_1) { type.Field("currentAnim", &PButt_1::currentAnim); }
HUSHWING_COMPONENT(PButt_2) { type.Field("currentAnim", &PButt_2::currentAnim); }
HUSHWING_COMPONENT(Sw_Power_Button) {
  type.Field("myAnimationController", &Sw_Power_Button::myAnimationController).Field("sound", &Sw_Power_Button::sound);
}
HUSHWING_COMPONENT(SW_Current_Off) {
  type.Field("currentAnim", &SW_Current_Off::currentAnim).Field("sound", &SW_Current_Off::sound);
}
HUSHWING_COMPONENT(Sw_Happener) { type.Field("cageObj", &Sw_Happener::cageObj); }
HUSHWING_COMPONENT(Sw_DesHAp) { type.Field("sparkleObj", &Sw_DesHAp::sparkleObj).Field("sound", &Sw_DesHAp::sound); }
HUSHWING_COMPONENT(SwPlayerDes) {}
HUSHWING_COMPONENT(Sw_Sound) { type.Field("sound", &Sw_Sound::sound); }
HUSHWING_COMPONENT(Sw_Sound_Block) { type.Field("sound", &Sw_Sound_Block::sound); }
HUSHWING_COMPONENT(Sound_DelayDesy) { type.Field("sound", &Sound_DelayDesy::sound); }
HUSHWING_COMPONENT(Power_Button) { type.Field("material", &Power_Button::material).Field("rend", &Power_Button::rend); }
HUSHWING_COMPONENT(cbtreeone) {
  type.Field("boxsetone", &cbtreeone::boxsetone)
      .Method("setone", &cbtreeone::setone)
      .Method("setTwo", &cbtreeone::setTwo);
}
