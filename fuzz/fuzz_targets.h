// Fuzz entry points for every reader of outside input: save file, preferences, scenes and
// prefabs, device profiles, deployment settings, input assets, remote values and scripts; the
// JSON readers again over large inputs; and a run of store changes, kills and relaunches.
//
// Each entry takes arbitrary bytes. It must not crash, trip a sanitizer or let an exception out
// other than the reader's documented error, and it checks what must hold for any input (a file
// the game wrote reads back; the reader's errors and log lines are UTF-8, damaged bytes quoted
// escaped). A failed check throws FuzzCheckFailed.
//
// One libFuzzer binary per target (fuzz_NAME, built by clang with -DHUSHWING_FUZZ=ON) calls its
// entry; the regression test replays tests/fuzz/NAME/* through the same entries in every build.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace hushwing::fuzz {

using Input = std::span<const uint8_t>;

class FuzzCheckFailed : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

struct Target {
  std::string_view name;
  void (*run)(Input input);
};

// Every target, in a fixed order.
std::span<const Target> Targets();
const Target* FindTarget(std::string_view name);

void FuzzSaveFile(Input input);
void FuzzPrefs(Input input);
void FuzzContent(Input input);
void FuzzDeviceProfile(Input input);
void FuzzDeploymentSettings(Input input);
void FuzzInputAsset(Input input);
void FuzzRemoteValues(Input input);
void FuzzScript(Input input);
void FuzzRelaunch(Input input);
// Any of the JSON readers above over a megabyte made of many copies of the input.
void FuzzLargeInput(Input input);

}  // namespace hushwing::fuzz
