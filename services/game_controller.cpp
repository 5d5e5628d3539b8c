/*
 * Holds the first controller in a static reference that Awake fills and a world reset clears.
 */
#include "services/game_controller.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace Vantor {

engine::Ref<VantorGameController>& VantorGameController::BaseInstanceRef() {
  static engine::Ref<VantorGameController> instance;
  [[maybe_unused]] static const bool hooked = engine::ResetWithWorld([] { instance = nullptr; });
  return instance;
}

void VantorGameController::Awake() {
  // A later controller leaves the reference untouched, so BaseInstance keeps answering with the
  // first.
  if (BaseInstanceRef()) {
    engine::Debug::LogError("You are trying to create more than one instance of GameController");
    engine::Destroy(gameObject());
  } else {
    BaseInstanceRef() = this;
  }
  engine::DontDestroyOnLoad(gameObject());
}

}  // namespace Vantor
