// Arithmetic for the game's stored counters (wallet, keys, level numbers): results are held at the
// 32-bit limits instead of wrapping, so a long-lived save never turns a huge wallet negative.
#pragma once

#include <cstdint>
#include <limits>

namespace hushwing::flow {

constexpr int ClampToInt(int64_t v) {
  constexpr int64_t lo = std::numeric_limits<int>::min();
  constexpr int64_t hi = std::numeric_limits<int>::max();
  return int(v < lo ? lo : (v > hi ? hi : v));
}

constexpr int SaturatingAdd(int a, int b) { return ClampToInt(int64_t(a) + int64_t(b)); }
constexpr int SaturatingSub(int a, int b) { return ClampToInt(int64_t(a) - int64_t(b)); }
constexpr int SaturatingMul(int a, int b) { return ClampToInt(int64_t(a) * int64_t(b)); }

}  // namespace hushwing::flow
