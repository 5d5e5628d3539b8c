// Command line of the `hushwing` executable.
#pragma once

#include <optional>
#include <string>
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
  unsigned seed = 1;
  int scene = 0;
  double fps = 60.0;
};

// Parses argv; on a bad argument returns nullopt and sets `error`. `--help` sets `help`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error, bool& help);
std::string Usage();

// Runs the game headless with the virtual clock; returns the exit status.
int RunHeadless(const Options& options);
// Opens the desktop window; returns the exit status (or 2 when the build has no desktop player).
int RunDesktop(const Options& options);
// Prepares the data directory, logs, content and the first scene. False with a message on failure.
bool Boot(const Options& options, std::string& error);
void Shutdown();

}  // namespace hushwing::app
