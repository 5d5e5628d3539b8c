// The loading screen of the start-up scene: one progress value made of the services' start-up,
// the background load of the saved level and a final unlock; and the bar that shows it.
#pragma once

#include <memory>
#include <optional>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "services/event.h"

namespace Vantor {

class Preloader final : public engine::Behaviour {
 public:
  float Progress() const { return _progress; }
  void AddServicesLoadingProgress(float value);
  void UnblockSceneActivation();
  // Starts the background load of the saved level; it appears once unlocked.
  void LoadMainScene();
  void Hide();
  void Show();
  // The build index a stored "NewLevelId" names: ids above 100 count again from 1 (101 is 1, 200 is
  // 100); logged when reduced.
  static int ReduceLevelId(int storedId);
  // The build index a start-up opens for the stored "NewLevelId": a level of this build, else 1.
  static int MainSceneIndex();

  // Notified with every new progress value.
  Event<Preloader, float> ProgressChanged;

  static void Register(engine::TypeBuilder<Preloader>& type);

 protected:
  // Start-up's first steps run before the screen is created; it shows their share once it is.
  void OnEnable() override { UpdateProgress(); }

 private:
  void UpdateProgress();
  engine::Routine LoadSceneRoutine();

  float _progress = 0.0f;
  float _servicesLoadingProgress = 0.0f;
  std::shared_ptr<engine::AsyncOperation> _asyncOperation;
  bool _sceneActivationUnlocked = false;
};

// Shows the preloader's progress on the slider of its own object.
class PreloaderSlider final : public engine::Behaviour {
 public:
  static void Register(engine::TypeBuilder<PreloaderSlider>& type);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void UpdateSlider(float progress);

  engine::Ref<engine::Slider> _slider;
  engine::Ref<Preloader> _preloader;
  std::optional<engine::ListenerId> _listener;
};

}  // namespace Vantor
