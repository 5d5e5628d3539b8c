#include "services/remote_config/remote_number.h"

#include <cmath>
#include <type_traits>

#include "engine/core/number_text.h"

namespace Vantor {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

template <typename T>
std::optional<T> ParseRemoteNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  // from_chars takes a minus sign but no plus; a plus may stand alone before the digits.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  T value{};
  auto [end, error] = engine::FromChars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) return std::nullopt;  // "inf" or "nan" would stop interstitials for good
  }
  return value;
}

template std::optional<int> ParseRemoteNumber<int>(std::string_view);
template std::optional<float> ParseRemoteNumber<float>(std::string_view);

}  // namespace Vantor
