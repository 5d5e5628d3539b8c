// Scripted runs: a timeline of stick values and button presses replayed on game time, so that a
// whole play-through runs and can be checked without a window.
//
//   # comment lines and blank lines are skipped
//   stick 0 1 at 2.5 s                 hold the stick at (0, 1) from 2.5 s on
//   press VictoryPanel/Buttons/Continue at 12.5 s   click the button on that active object
//   scene 3 at 0.5 s                   request build index 3 (a tester's level switch)
//   quit at 60 s                       end the run
//
// Times are seconds of game time since the run began.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace hushwing::app {

struct ScriptStep {
  enum class Kind { Stick, Press, Scene, Quit };
  Kind kind = Kind::Press;
  double time = 0.0;
  glm::vec2 stick{0.0f};
  std::string path;
  int scene = 0;
  int line = 0;
};

// Parses a script; false with "FILE:LINE: what is wrong" in `error`.
bool ParseScript(const std::string& text, const std::string& fileName, std::vector<ScriptStep>& steps,
                 std::string& error);

// Reads and installs a script file on the current world: the stick timeline feeds the gamepad,
// the other steps run at the start of the first frame at or after their time.
bool InstallScript(const std::string& path, std::string& error);

}  // namespace hushwing::app
