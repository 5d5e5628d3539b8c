// The libFuzzer entry of one target, chosen at build time by HUSHWING_FUZZ_TARGET.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const hushwing::fuzz::Target* target = [] {
    const hushwing::fuzz::Target* t = hushwing::fuzz::FindTarget(HUSHWING_FUZZ_TARGET);
    if (!t) {
      std::fprintf(stderr, "no fuzz target named %s\n", HUSHWING_FUZZ_TARGET);
      std::abort();
    }
    return t;
  }();
  target->run({data, size});
  return 0;
}
