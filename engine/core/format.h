// "{0} and {1}"-style formatting with the value texts the game's messages expect:
// booleans as True/False, floats in their shortest round-trip form.
#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/number_text.h"

namespace engine {

inline std::string ToString(bool v) { return v ? "True" : "False"; }
inline std::string ToString(const std::string& v) { return v; }
inline std::string ToString(std::string_view v) { return std::string(v); }
inline std::string ToString(const char* v) { return v ? std::string(v) : std::string(); }
inline std::string ToString(char v) { return std::string(1, v); }

template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, char>) std::string ToString(T v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

inline std::string ToString(float v) { return FloatText(v); }
inline std::string ToString(double v) { return FloatText(v); }

template <typename T>
requires std::is_enum_v<T> std::string ToString(T v) { return ToString(static_cast<std::underlying_type_t<T>>(v)); }

namespace detail {
std::string FormatImpl(std::string_view fmt, const std::string* args, size_t count);
}

// Replaces {N} with the N-th argument; "{{" and "}}" give literal braces; an index out of range
// is left as written.
template <typename... Args>
std::string Format(std::string_view fmt, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return detail::FormatImpl(fmt, nullptr, 0);
  } else {
    const std::string texts[] = {ToString(args)...};
    return detail::FormatImpl(fmt, texts, sizeof...(Args));
  }
}

}  // namespace engine
