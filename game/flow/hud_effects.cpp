/*
 * Runs small visual and sound behaviours that do not depend on each other. Most motions are handed
 * to the tween engine once, in Awake or Start, and need no per-frame code here; the countdown is a
 * coroutine and the spinner turns its object in fixed updates. A countdown needs SetDuration
 * before Begin, because Awake leaves it at zero. The settings panel pairs its time hold with a
 * flag, so each hold it takes is released once.
 */
#include "game/flow/hud_effects.h"

#include "engine/core/mathf.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/media/tween.h"
#include "game/flow/services_access.h"

namespace hushwing::flow {

using engine::Ease;
using engine::LoopType;
using engine::Tween;

// ---- Timers

Timers& Timers::SetDuration(int seconds) {
  Duration = remainingDuration = seconds;
  return *this;
}

// Any running countdown is stopped first, or two routines would both lower remainingDuration.
// After End, Begin goes on from the seconds that were left.
void Timers::Begin() {
  StopAllCoroutines();
  StartCoroutine(UpdateTimer());
}

void Timers::End() { StopAllCoroutines(); }

// A routine still waiting is not stopped here; it finds zero seconds left when it wakes and ends
// by itself.
void Timers::ReseetTime() {
  if (uiFillImage) uiFillImage->set_fillAmount(0.0f);
  Duration = 0;
  remainingDuration = 0;
}

void Timers::UpdateUI(int seconds) {
  // With Duration 10 and 4 seconds left the fill is 0.4. A zero Duration is caught first to avoid
  // dividing by it.
  float fill = Duration == 0 ? 0.0f : engine::Mathf::Clamp01(float(seconds) / float(Duration));
  if (uiFillImage) uiFillImage->set_fillAmount(fill);
}

engine::Routine Timers::UpdateTimer() {
  while (remainingDuration > 0) {
    UpdateUI(remainingDuration);
    --remainingDuration;
    co_await engine::WaitForSeconds(1.0f);
  }
  // The countdown was the component's only routine; ending it here is what End() does.
}

// ---- Floating texts

void BigTween_basic::Awake() {
  // The object may be gone before the tween completes, so the callback holds a Ref and tests it.
  Tween::MoveY(transform(), 10.0f, 1.0f).OnComplete([self = engine::Ref<BigTween_basic>(this)] {
    if (self) self->DestroyMe();
  });
  ShowAmount();
  // The scale is set to 1 first, so the punch starts from a known size whatever the prefab holds.
  transform().set_localScale(glm::vec3(1.0f));
  Tween::Scale(transform(), glm::vec3(5.0f), tweenTime).SetEase(Ease::Punch);
}

void BigTween_basic::DestroyMe() { engine::Destroy(gameObject()); }

void BigTween::ShowAmount() {
  if (text) text->text = "+" + GetParameter("bonus_level_coin");
}

// ---- Idle motions

void tweenimation::Start() {
  Tween::RotateAxis(transform(), engine::Axis::Z, 45.0f, 0.1f).SetEase(Ease::OutQuart).SetLoops(-1, LoopType::Yoyo);
}

void EasingManager::Start() {
  if (!Object) return;
  // A full there-and-back takes 6 seconds for the float and 4 for the sway, so the combined motion
  // repeats every 12 seconds.
  Tween::MoveY(Object->transform(), 1.0f, 3.0f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
  Tween::RotateAxis(Object->transform(), engine::Axis::Z, 20.0f, 2.0f)
      .SetEase(Ease::InOutSine)
      .SetLoops(-1, LoopType::Yoyo);
}

void DarkStart::Awake() {
  if (!Dark) return;
  // The move runs from 0.5 to 1.5 seconds and the shrink from 1.0 to 1.5, so both end together.
  Tween::LocalMove(Dark->transform(), glm::vec3(0.0f, 2300.0f, 0.0f), 1.0f).SetDelay(0.5f).SetEase(Ease::OutQuart);
  Tween::Scale(Dark->transform(), glm::vec3(0.0f), 0.5f).SetDelay(1.0f).SetEase(Ease::OutQuart);
}

// ---- Rotatator

float Rotatator::RandFloat() { return engine::Random::Range(0.0f, 1.01f); }

void Rotatator::Start() {
  // Without an assigned object a child named "planet" is tried, then "w2"; if neither exists,
  // FixedUpdate does nothing.
  if (!meshObject) {
    engine::Transform* child = transform().Find("planet");
    if (!child) child = transform().Find("w2");
    if (child) meshObject = &child->gameObject();
  }
  // Randomizing replaces the editor's axis and speed. No axis component is negative, so only the
  // speed range can reverse the spin.
  if (randomize) {
    const float r1 = RandFloat(), r2 = RandFloat(), r3 = RandFloat();
    rotation = glm::vec3(r1, r2, r3);
    rotationSpeed = engine::Random::Range(minSpeed, maxSpeed);
  }
}

void Rotatator::FixedUpdate() {
  // A zero axis has no direction to turn about; turning by it would corrupt the rotation.
  if (!meshObject || glm::dot(rotation, rotation) == 0.0f) return;
  // At 10 degrees per second, a step of 0.02 seconds turns the object by 0.2 degrees.
  meshObject->transform().Rotate(rotation, rotationSpeed * engine::Time::deltaTime(), engine::Transform::Space::Self);
}

// ---- Settings, sound holders

void Ui_Setting::OpenPanel() {
  if (!SettingPanel) return;
  const bool open = !SettingPanel->activeSelf();
  SettingPanel->SetActive(open);
  if (!open) return Resume();
  holding_ = true;
  engine::Time::set_held(true);
}

// A reset opens the first level with the panel still up: the pause must not follow it there.
void Ui_Setting::OnDestroy() { Resume(); }

// Reached both on closing and on destruction. The flag makes a repeated call harmless and keeps a
// component that never paused from lifting someone else's hold.
void Ui_Setting::Resume() {
  if (!holding_) return;
  holding_ = false;
  engine::Time::set_held(false);
}

void soundscene::Awake() {
  // A later copy removes its whole object and returns before it could replace the surviving
  // instance.
  if (instance && instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  instance = this;
  engine::DontDestroyOnLoad(gameObject());
}

void startsound::Awake() { engine::DontDestroyOnLoad(gameObject()); }

}  // namespace hushwing::flow

using namespace hushwing::flow;

HUSHWING_COMPONENT(Timers) {
  type.Field("uiFillImage", &Timers::uiFillImage)
      .Field("Duration", &Timers::Duration)
      .Field("remainingDuration", &Timers::remainingDuration)
      .Method("SetDuration", &Timers::SetDuration)
      .Method("Begin", &Timers::Begin)
      .Method("End", &Timers::End)
      .Method("ReseetTime", &Timers::ReseetTime);
}
HUSHWING_COMPONENT(BigTween_basic) {
  type.Field("tweenTime", &BigTween_basic::tweenTime).Method("DestroyMe", &BigTween_basic::DestroyMe);
}
HUSHWING_COMPONENT(BigTween) { type.Inherit<BigTween_basic>().Field("text", &BigTween::text); }
HUSHWING_COMPONENT(tweenimation) {}
HUSHWING_COMPONENT(EasingManager) { type.Field("Object", &EasingManager::Object); }
HUSHWING_COMPONENT(DarkStart) { type.Field("Dark", &DarkStart::Dark); }
HUSHWING_COMPONENT(Rotatator) {
  type.Field("rotation", &Rotatator::rotation)
      .Field("meshObject", &Rotatator::meshObject)
      .Field("rotationSpeed", &Rotatator::rotationSpeed)
      .Field("randomize", &Rotatator::randomize)
      .Field("maxSpeed", &Rotatator::maxSpeed)
      .Field("minSpeed", &Rotatator::minSpeed);
}
HUSHWING_COMPONENT(Ui_Setting) {
  type.Field("SettingPanel", &Ui_Setting::SettingPanel).Method("OpenPanel", &Ui_Setting::OpenPanel);
}
HUSHWING_COMPONENT(soundscene) {}
HUSHWING_COMPONENT(startsound) {}
