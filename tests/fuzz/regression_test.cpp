// Replays the inputs the fuzzers once broke a reader with (tests/fuzz/TARGET/*) through the same
// entry points, so a mended fault stays mended in every build, fuzzers or not.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/fuzz_targets.h"

namespace hushwing::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzRegression, EverySavedInputIsHandled) {
  const fs::path root = fs::path(HUSHWING_SOURCE_DIR) / "tests" / "fuzz";
  for (const fs::directory_entry& folder : fs::directory_iterator(root)) {
    if (!folder.is_directory()) continue;
    const Target* target = FindTarget(folder.path().filename().string());
    ASSERT_NE(target, nullptr) << folder.path() << " names no fuzz target";
    for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
      SCOPED_TRACE(file.path().string());
      std::vector<uint8_t> bytes = ReadBytes(file.path());
      try {
        target->run(bytes);
      } catch (const std::exception& e) { ADD_FAILURE() << e.what(); }
    }
  }
}

}  // namespace
}  // namespace hushwing::fuzz
