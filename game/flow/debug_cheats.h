// Tester shortcuts: the debug console shown by a remote switch, the cheat panel's tap areas and
// the coin, milestone and level-jump cheats.
#pragma once

#include "engine/core/world.h"
#include "engine/media/audio.h"

namespace hushwing::flow {

// Shows `Console` 15 seconds (game time) after the scene starts when "activate_console" is
// exactly "1".
class ConsoleController : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> Console;
  void Start() override;

 private:
  engine::Routine ShowLater();
};

// Opens the cheat panel unless the remote "Cheat" is exactly "0".
class CheatTap : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> falseObject, trueObject;
  void cheater();
};

// Opens the cheat panel without a check.
class cheatScene : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> falseObject, trueObject;
  void cheater();
};

class CheatCoin : public engine::Behaviour {
 public:
  engine::Ref<engine::AudioSource> sound;
  void cheatingCoin();
};

class LevelCheat : public engine::Behaviour {
 public:
  int iLeveltoLoad = 0;
  void CheatScene();
};

// The progress jump of the cheat panel: the service locator's level cheat, reached from a button in
// any scene (the locator lives in the start-up scene); nothing without a locator.
class ProgressCheat : public engine::Behaviour {
 public:
  void LevelCheat();
};

}  // namespace hushwing::flow
