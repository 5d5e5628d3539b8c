// Command line of the `hushwing` executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hushwing::app {

struct Options {
  bool headless = false;
  bool check = false;
  std::string checkDir;
  std::optional<long> frames;
  std::optional<double> seconds;
  std::string dataDir;
  std::string logFile;
  std::string contentDir;
  std::string profile;
  std::string eventsOut;
  std::string script;
  std::string screenshot;
  std::string report;                     // headless: "budgets" or "economy", printed when the run ends
  bool virtualClock = false;              // desktop: run on the virtual clock, as fast as frames draw
  int windowWidth = 0, windowHeight = 0;  // desktop window in pixels; 0 picks a phone-shaped one
  unsigned seed = 1;
  std::optional<int> scene;  // none: the script's start scene, else 0
  std::string scenePath;     // a scene file to start in instead, listed or not
  double fps = 60.0;
  // The calendar's UTC time at start-up, in ticks; none: the wall clock.
  std::optional<int64_t> startTime;
};

// What a command line asks for: a run with `options`, or only printing `help` (exit 0 when
// `error` is empty, otherwise the error first and exit 2).
struct CommandLine {
  std::optional<Options> options;
  std::string error;
  std::string help;
};

// `args` without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// "WxH" in pixels, each side from 160 to 8192; false, and nothing set, otherwise.
bool ParseWindowSize(std::string_view text, int& width, int& height);

}  // namespace hushwing::app
