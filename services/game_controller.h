// The game's central controller bases, and the layer's build settings record.
#pragma once

#include <typeinfo>

#include "engine/core/world.h"

namespace Vantor {

// Keeps the first controller created for the whole run; later ones destroy their own object.
class VantorGameController : public engine::Behaviour {
 public:
  // The first controller created; null when there is none.
  static VantorGameController* BaseInstance() { return BaseInstanceRef().get(); }

  virtual void PauseGame() = 0;
  virtual void ResumeGame() = 0;

 protected:
  void Awake() override;

 private:
  static engine::Ref<VantorGameController>& BaseInstanceRef();
};

template <typename T>
class GameControllerBase : public VantorGameController {
 public:
  // The controller as a T; null when there is none. A controller of another type is a
  // std::bad_cast.
  static T* Instance() {
    VantorGameController* base = BaseInstance();
    if (!base) return nullptr;
    return &dynamic_cast<T&>(*base);
  }
};

// Settings record of the layer's build: read by no run-time component.
struct VantorBuildSettings {
  bool AutoSetAppVersion = false;
};

}  // namespace Vantor
