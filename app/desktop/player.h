// The SDL player: a window (in the browser, the page's canvas) with the game's input, sound and
// picture around a booted world. The desktop runs its frames in a loop (RunDesktop); the browser
// calls Frame() from its animation frames, since nothing there may block.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "app/headless/options.h"

namespace hushwing::app {

class PlayerRun {
 public:
  // Opens the window and boots the game; on failure nullptr, with `error` and the exit `status`.
  static std::unique_ptr<PlayerRun> Start(const Options& options, std::string& error, int& status);
  ~PlayerRun();

  // One frame: events, the world's frame, the picture. False once the run is over.
  bool Frame();
  // Ends the run and returns its exit status; a script's failure is reported on stderr.
  int Finish();
  // The window's size in screen points (the drawing is that times the display's pixel ratio).
  void SetWindowSize(glm::ivec2 size);

 private:
  PlayerRun() = default;
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace hushwing::app
