// Numbers as text, the same on every target: floats written in their shortest round-trip form,
// laid out as std::to_chars lays it (fixed or scientific, whichever is shorter), and numbers read
// strictly, as std::from_chars reads them (no blanks, no plus sign, the whole range or an error).
// The standard library of the browser build has no floating-point to_chars or from_chars, so
// floats go through {fmt} and fast_float everywhere.
#pragma once

#include <charconv>
#include <concepts>
#include <string>

namespace engine {

std::string FloatText(float v);
std::string FloatText(double v);

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value);
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value);

// std::from_chars for every arithmetic type; a value that overflows or underflows the type is
// out of range and leaves `value` as it was.
template <typename T>
requires std::integral<T> || std::floating_point<T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
  if constexpr (std::floating_point<T>) {
    return FloatFromChars(first, last, value);
  } else {
    return std::from_chars(first, last, value);
  }
}

}  // namespace engine
