/*
 * Reads the command line and runs a content check, a headless run or the desktop player. The exit
 * code is 2 for bad arguments and 1 for content problems; otherwise the chosen run supplies it.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/headless/content_check.h"
#include "app/headless/runner.h"
#include "engine/core/content.h"
#include "engine/core/json_error.h"

namespace hushwing::app {
#ifndef HUSHWING_HAVE_DESKTOP
// Compiled only without HUSHWING_HAVE_DESKTOP, so the call in main has a definition in such a
// build.
int RunDesktop(const Options&) {
  std::fprintf(stderr, "hushwing: this build has no desktop player; use --headless\n");
  return 2;
}
#endif
}  // namespace hushwing::app

int main(int argc, char** argv) {
  using namespace hushwing::app;
  CommandLine line = ParseCommandLine({argv + 1, argv + argc});
  // Neither options nor an error means help was asked for, so it goes to stdout with code 0.
  if (!line.options && line.error.empty()) {
    std::fputs(line.help.c_str(), stdout);
    return 0;
  }
  if (!line.options) {
    std::fprintf(stderr, "hushwing: %s\n\n%s", line.error.c_str(), line.help.c_str());
    return 2;
  }
  const Options& options = *line.options;
  if (options.check) {
    // The root has to be set before CheckContent runs.
    if (!options.checkDir.empty()) engine::Content::set_root(options.checkDir);
    const std::vector<std::string> problems = CheckContent();
    const std::string root = engine::EscapeBytes(engine::Content::root());
    for (const std::string& problem : problems) std::fprintf(stderr, "hushwing --check: %s\n", problem.c_str());
    if (!problems.empty()) {
      std::fprintf(stderr, "hushwing --check: %zu problem%s in %s\n", problems.size(), problems.size() == 1 ? "" : "s",
                   root.c_str());
      return 1;
    }
    std::printf("content OK: %s\n", root.c_str());
    return 0;
  }
  return options.headless ? RunHeadless(options) : RunDesktop(options);
}
