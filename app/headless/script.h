// Scripted runs: a timeline of stick values, button presses and checks replayed on game time, so
// that a whole play-through runs and is checked without a window.
//
//   # comment lines and blank lines are skipped
//   start scene level_03               open that scene first (unless --scene says otherwise);
//   start scene scenes/demo.json       or a scene file by path (development scenes are unlisted)
//   stick 0 1 at 2.5 s                 hold the stick at (0, 1) from 2.5 s on
//   press VictoryPanel/Buttons/Continue at 12.5 s   click the button on that active object
//   try press Room/KeyVideos/Video1 at 14 s         the same, if a player could: nothing when the
//                                      button is missing, switched off or covered (greedy loops)
//   scene 3 at 0.5 s                   request build index 3 (a tester's level switch)
//   expect active VictoryPanel/Buttons at 12 s      the object exists and is active
//   expect inactive Hud/PlantButton at 12 s         the object exists and is not active
//   expect scene flow_shop at 14 s     the active scene (a build index or a scene name)
//   expect pref NumberOfLevel 1 at 14 s             a preferences integer ("NumberOfCoins", ...)
//   expect saved NewLevelId 2 at 14 s  an integer in the save file
//   relaunch at 30 s                   quit and start the game again from start-up, same data
//   quit at 60 s                       end the run
//   kill at 45 s                       end the process at once with SIGKILL, saving nothing, as a
//                                      crash or a closed tab would (after it, on stderr, the
//                                      frames this launch completed)
//   network none at 12 s               the device's network: none, carrier or local
//   pings unanswered at 12 s           pings answered or unanswered while reachable
//   fetch Failure Throttled at 3 s     how later remote fetches end: Success, Failure [REASON],
//                                      Pending or Never
//   fill rewarded 0.5 at 20 s          the chance that a later ad load fills
//   cheat coins at 4 s                 the debug cheats: coins (and the milestone events),
//   cheat level 3 at 5 s               level N (jump there, keeping this scene to continue from),
//   cheat progress at 6 s              progress (the next start opens a far level)
//
// Scenes are named by build index or by name (the file name without folder and extension), so
// that a script survives a reordered build list. Times are seconds of game time since the run
// began, across relaunches. A step that finds no button to press, or a
// check that does not hold, fails the run; so does a check the run ends before reaching.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/device_profile.h"

namespace hushwing::app {

struct ScriptStep {
  // The checks come last: FinishScript reports every one from ExpectActive on that a run never reached.
  enum class Kind {
    Stick,
    Press,
    Scene,
    Quit,
    Kill,
    Device,
    Cheat,
    Relaunch,
    ExpectActive,
    ExpectInactive,
    ExpectScene,
    ExpectPref,
    ExpectSaved
  };
  Kind kind = Kind::Press;
  bool ifPossible = false;  // a "try press": a press that finds no button does nothing
  double time = 0.0;
  glm::vec2 stick{0.0f};
  std::string path;   // press and active checks: the object; pref and saved checks: the key;
                      // a cheat: its name
  int value = 0;      // scene and cheat level: the build index; pref and saved checks: the value
  std::string scene;  // scene steps and checks named by scene name instead of index
  platform::DeviceChange change;
  int line = 0;
};

struct Script {
  std::vector<ScriptStep> steps;  // in time order, file order within one time
  std::optional<int> startScene;  // a build index
  std::string startSceneName;     // or a scene name, looked up once the build list is read
  std::string startScenePath;     // or a scene file, listed or not (development scenes are unlisted)
  size_t relaunchFrom = 0;        // after a relaunch: the first step still to run
  double relaunchOrigin = 0.0;    // and the script time the new launch's clock starts at
};

// Far above any play-through (the whole campaign is a few kilobytes); refuses runaway files.
inline constexpr size_t kMaxScriptBytes = 1024 * 1024;

// Parses a script; false with "FILE:LINE: what is wrong" in `error`.
bool ParseScript(const std::string& text, const std::string& fileName, Script& script, std::string& error);
// Reads and parses a script file: a regular file of at most kMaxScriptBytes (a folder, FIFO or
// device is refused without blocking).
bool LoadScript(const std::string& path, Script& script, std::string& error);

// Installs a script on the current world: the stick timeline feeds the gamepad, the other steps
// run at the start of the first frame at or after their time. A new script replaces the last one.
void InstallScript(Script script);

// The first failure of the installed script ("script line N: ..."), empty while none. Checks that
// the run never reached count as failures once FinishScript is called at the end of the run.
const std::string& ScriptFailure();

// True after a frame that ran a relaunch step, until TakeRelaunch takes it.
bool RelaunchPending();
// After a frame that ran a relaunch step: true, with the steps still to come in `rest` (their
// times counted from the relaunch), and the installed script cleared; false otherwise.
bool TakeRelaunch(Script& rest);
// Installs what TakeRelaunch left on the new launch's world.
void InstallRelaunched(Script rest);
void FinishScript();

}  // namespace hushwing::app
