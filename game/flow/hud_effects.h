// Presentation components of the level and menu scenes: a countdown bar, floating reward texts,
// idle motions, a start curtain, a spinning object, sound holders that outlive scene loads and a
// settings-panel toggle. They change only what the player sees and hears.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "game/flow/records.h"
#include "engine/core/world.h"

namespace hushwing::flow {

// One star of the rate-us panel.
struct ButtonClass {
  engine::Ref<engine::Button> starButton;
  engine::Ref<engine::GameObject> activeStar;

  template <typename Self, typename Visit>
  static void VisitFields(Self& self, Visit&& visit) {
    visit("starButton", self.starButton);
    visit("activeStar", self.activeStar);
  }
};

// A countdown shown as a bar that empties one step per second.
class Timers : public engine::Behaviour {
 public:
  engine::Ref<engine::Image> uiFillImage;
  int Duration = 0;
  int remainingDuration = 0;

  void Awake() override { ReseetTime(); }
  Timers& SetDuration(int seconds);
  void Begin();
  void End();
  void ReseetTime();
  void UpdateUI(int seconds);

 private:
  engine::Routine UpdateTimer();
};

// The floating "+N" of a coin pickup: rises, punches its scale and removes itself.
class BigTween_basic : public engine::Behaviour {
 public:
  float tweenTime = 1.0f;
  void Awake() override;
  void DestroyMe();

 protected:
  virtual void ShowAmount() {}
};

class BigTween : public BigTween_basic {
 public:
  engine::Ref<engine::TextMesh> text;

 protected:
  void ShowAmount() override;
};

// Wobbles its object about z for ever.
class tweenimation : public engine::Behaviour {
 public:
  void Start() override;
};

// Floats and sways `Object` for ever.
class EasingManager : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> Object;
  void Start() override;
};

// Moves the start curtain away and shrinks it to nothing.
class DarkStart : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> Dark;
  void Awake() override;
};

class Rotatator : public engine::Behaviour {
 public:
  glm::vec3 rotation{0.0f, 1.0f, 0.0f};  // axis, in the turned object's own frame
  engine::Ref<engine::GameObject> meshObject;
  float rotationSpeed = 10.0f;  // degrees per second
  bool randomize = false;
  float maxSpeed = 0.0f, minSpeed = 0.0f;

  bool Randomize() const { return randomize; }
  void Start() override;
  void FixedUpdate() override;
  static float RandFloat();
};

// The settings button: opens and closes the panel. While the panel is up the level stands still
// (game time is held) and it goes on from there once the panel closes or its scene goes. The
// hold leaves the time scale alone, so an ad's own freeze, opened and closed meanwhile, ends
// with the level still standing.
class Ui_Setting : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> SettingPanel;
  void OpenPanel();
  void OnDestroy() override;

 private:
  void Resume();
  bool holding_ = false;
};

// Background sound kept across scene loads; the first one created survives, later ones remove
// themselves.
class soundscene : public engine::Behaviour {
 public:
  static soundscene* Instance() { return instance.get(); }
  void Awake() override;

 private:
  static inline engine::Ref<soundscene> instance;
  static inline const bool kForgetAtReset = engine::ResetWithWorld([] { instance = nullptr; });
};

class startsound : public engine::Behaviour {
 public:
  void Awake() override;
};

}  // namespace hushwing::flow

template <>
struct engine::FieldTraits<hushwing::flow::ButtonClass> : hushwing::flow::RecordTraits<hushwing::flow::ButtonClass> {};
