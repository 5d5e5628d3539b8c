#include <cstdio>
#include <string>
#include <vector>

#include "app/runner.h"
#include "engine/core/content.h"

int main(int argc, char** argv) {
  using namespace hushwing::app;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  bool help = false;
  std::optional<Options> options = ParseOptions(args, error, help);
  if (help) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  if (!options) {
    std::fprintf(stderr, "hushwing: %s\n\n%s", error.c_str(), Usage().c_str());
    return 2;
  }
  if (options->check) {
    if (!options->checkDir.empty()) engine::Content::set_root(options->checkDir);
    std::string problem = engine::Content::CheckAll();
    if (!problem.empty()) {
      std::fprintf(stderr, "hushwing --check: %s\n", problem.c_str());
      return 1;
    }
    std::printf("content OK: %s\n", engine::Content::root().c_str());
    return 0;
  }
  return options->headless ? RunHeadless(*options) : RunDesktop(*options);
}
