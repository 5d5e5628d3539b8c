#include "engine/core/number_text.h"

#include <cmath>
#include <string_view>

#define FMT_HEADER_ONLY
#include <fast_float/fast_float.h>
#include <fmt/format.h>

namespace engine {

namespace {

// {fmt}'s shortest digits, laid out again the way std::to_chars chooses: "1e+05" rather than
// "100000", "0.0001" rather than "1e-04", fixed when the two are equally long.
template <typename T>
std::string ShortestText(T v) {
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  const std::string_view text(buf, size_t(fmt::format_to_n(buf, sizeof buf, "{}", v).out - buf));

  // text is [-]MANTISSA[e EXP]; the digits without leading or trailing zeros, and the power of
  // ten of the first of them.
  const bool negative = text.starts_with('-');
  const size_t e = text.find('e');
  const std::string_view mantissa = text.substr(negative, e == std::string_view::npos ? e : e - negative);
  int exponent = e == std::string_view::npos ? 0 : std::stoi(std::string(text.substr(e + 1)));
  std::string digits;
  int point = int(mantissa.size());
  for (size_t i = 0; i < mantissa.size(); ++i) {
    if (mantissa[i] == '.') {
      point = int(i);
    } else if (mantissa[i] != '0' || !digits.empty()) {
      digits += mantissa[i];
    }
  }
  const std::string sign = negative ? "-" : "";
  if (digits.empty()) return sign + "0";
  // A digit's power of ten is the count of digits before the point, less one, less its index
  // among the digits.
  const int first = int(mantissa.find_first_of("123456789"));
  exponent += point - 1 - (first > point ? first - 1 : first);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string scientific = digits.substr(0, 1);
  if (digits.size() > 1) scientific += "." + digits.substr(1);
  const int magnitude = std::abs(exponent);
  scientific += exponent < 0 ? "e-" : "e+";
  if (magnitude < 10) scientific += '0';
  scientific += std::to_string(magnitude);

  std::string fixed;
  const int count = int(digits.size());
  if (exponent < 0) {
    fixed = "0." + std::string(size_t(-exponent - 1), '0') + digits;
  } else if (count <= exponent + 1) {
    // A whole number is written with its exact digits, as std::to_chars writes it, not the
    // shortest ones padded with zeros (the length is the same).
    fixed = fmt::format("{:.0f}", std::abs(v));
  } else {
    fixed = digits.substr(0, size_t(exponent + 1)) + "." + digits.substr(size_t(exponent + 1));
  }
  return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

template <typename T>
std::from_chars_result ReadFloat(const char* first, const char* last, T& value) {
  T read{};
  const auto [ptr, ec] = fast_float::from_chars(first, last, read, fast_float::chars_format::general);
  if (ec != std::errc()) return {ptr, ec};
  // fast_float rounds past the type's range to infinity or zero; std::from_chars calls it out
  // of range, so a number written in digits must come out finite, and zero only from zeros.
  const std::string_view text(first, size_t(ptr - first));
  const std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
  const bool digitsOnly = mantissa.find_first_of("iInN") == std::string_view::npos;
  if (digitsOnly && (std::isinf(read) || (read == 0 && mantissa.find_first_of("123456789") != std::string_view::npos)))
    return {ptr, std::errc::result_out_of_range};
  value = read;
  return {ptr, ec};
}

}  // namespace

std::string FloatText(float v) { return ShortestText(v); }
std::string FloatText(double v) { return ShortestText(v); }

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
  return ReadFloat(first, last, value);
}
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
  return ReadFloat(first, last, value);
}

}  // namespace engine
