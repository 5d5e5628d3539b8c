/*
 * Merges service start-up, the background level load and a final unlock into one progress value,
 * and passes it to a slider through ProgressChanged. LoadMainScene picks the level, starts loading
 * with activation held back, and leaves LoadSceneRoutine to refresh the progress every frame. The
 * level appears only when it is loaded and UnblockSceneActivation has been called; the routine
 * then reports the loading time and hides the screen.
 */
#include "services/preloader.h"

#include <algorithm>

#include "engine/core/log.h"
#include "services/analytics/analytics_provider.h"
#include "services/global_constants.h"
#include "services/remote_config/remote_config_provider.h"
#include "services/service_provider.h"
#include "services/storage_module.h"

namespace Vantor {

void Preloader::AddServicesLoadingProgress(float value) {
  // The raw sum is kept even while the screen is inactive, and is limited to 0..1 only when the
  // progress is computed.
  _servicesLoadingProgress += value;
  UpdateProgress();
}

void Preloader::UnblockSceneActivation() {
  _sceneActivationUnlocked = true;
  UpdateProgress();
}

void Preloader::UpdateProgress() {
  // An inactive screen notifies nobody; OnEnable catches up from the stored values.
  if (!isActiveAndEnabled()) return;
  const float services = std::clamp(_servicesLoadingProgress, 0.0f, 1.0f);
  // A load whose activation is held back stops at 0.9, so that counts as complete. A progress of
  // 0.45 gives 0.45 / 0.9 * 0.5 = 0.25.
  const float scene = _asyncOperation ? std::clamp(_asyncOperation->progress(), 0.0f, 0.9f) / 0.9f * 0.5f : 0.0f;
  const float unlock = _sceneActivationUnlocked ? 0.05f : 0.0f;
  // The shares are 0.45 for services, 0.5 for the scene and 0.05 for the unlock, which add up to
  // 1.
  _progress = services * 0.45f + scene + unlock;
  ProgressChanged.Invoke(_progress);
}

int Preloader::ReduceLevelId(int index) {
  // Zero and negative ids also pass through here unchanged; MainSceneIndex deals with them. Above
  // 100, an id of 250 becomes 249 % 100 + 1 = 50.
  if (index <= 100) return index;
  // A multiple of 100 would reduce to 0, the start-up scene: it stands for the hundredth level.
  index = (index - 1) % 100 + 1;
  engine::Debug::Log(engine::Format("<color=red> {0} </color>", index));
  return index;
}

// A stored id that names no level of this build opens the first level rather than nothing.
int Preloader::MainSceneIndex() {
  int index = ReduceLevelId(StorageModule::GetValue<int>(GlobalConstants::NewLevelId, 1));
  // Valid levels run from 1 to the scene count minus 1, as index 0 is the start-up scene. In a
  // build of 40 scenes, a stored 140 reduces to 40, which is out of range, so level 1 opens.
  if (index < 1 || index >= engine::SceneManager::sceneCountInBuildSettings()) {
    engine::Debug::LogWarning(engine::Format(
        "Preloader: the saved level {0} is not a level of this build; opening build index 1 instead.", index));
    index = 1;
  }
  return index;
}

void Preloader::LoadMainScene() {
  const int index = MainSceneIndex();
  engine::Debug::Log(engine::Format("Preloader: loading the level at build index {0}", index));
  _asyncOperation = engine::SceneManager::LoadSceneAsync(index, engine::LoadSceneMode::Single);
  // Set before the routine starts, so that a quick load cannot replace the loading screen before
  // the unlock.
  _asyncOperation->allowSceneActivation = false;
  StartCoroutine(LoadSceneRoutine());
}

engine::Routine Preloader::LoadSceneRoutine() {
  while (!_asyncOperation->isDone()) {
    UpdateProgress();
    // Checked every frame because either condition may be met last.
    if (_sceneActivationUnlocked && _asyncOperation->progress() >= 0.9f) _asyncOperation->allowSceneActivation = true;
    co_await engine::NextFrame{};
  }
  BaseRemoteConfigProvider* remoteConfig = ServiceProvider::RemoteConfig();
  if (AnalyticsProvider* analytics = ServiceProvider::Analytics())
    analytics->SendEvent(
        GlobalConstants::LoadingFinished,
        EventPayload{{"seconds", engine::Time::realtimeSinceStartup()},
                     {"remote_config_fetch_completed", remoteConfig && remoteConfig->FetchCompleted()}});
  Hide();
}

void Preloader::Hide() { gameObject().SetActive(false); }

void Preloader::Show() {
  UpdateProgress();
  gameObject().SetActive(true);
}

void Preloader::Register(engine::TypeBuilder<Preloader>& type) {
  type.Method("Hide", &Preloader::Hide).Method("Show", &Preloader::Show);
}

void PreloaderSlider::Awake() {
  _slider = GetComponent<engine::Slider>();
  _preloader = ServiceProvider::Preloader();
  if (!_preloader) return;
  // The listener holds a checked reference, so a notification after the bar is destroyed does
  // nothing.
  engine::Ref<PreloaderSlider> self(this);
  _listener = _preloader->ProgressChanged.Add([self](float progress) {
    if (self) self->UpdateSlider(progress);
  });
  UpdateSlider(_preloader->Progress());  // the bar is made after the screen's first refresh
}

void PreloaderSlider::UpdateSlider(float progress) {
  if (_slider) _slider->set_value(progress);
}

void PreloaderSlider::OnDestroy() {
  // The listener id is empty when Awake found no preloader, and the preloader may be gone before
  // the bar.
  if (_preloader && _listener) _preloader->ProgressChanged.Remove(*_listener);
}

void PreloaderSlider::Register(engine::TypeBuilder<PreloaderSlider>&) {}

HUSHWING_COMPONENT(Preloader) { Preloader::Register(type); }
HUSHWING_COMPONENT(PreloaderSlider) { PreloaderSlider::Register(type); }

}  // namespace Vantor
