#include "game/flow/remote_values.h"

#include <charconv>

#include "engine/core/log.h"

namespace hushwing::flow {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

std::optional<int> ParseInt(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<int> ParseIntList(std::string_view text, const engine::Object* context) {
  std::vector<int> values;
  size_t start = 0;
  while (true) {
    size_t end = text.find(';', start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (std::optional<int> v = ParseInt(piece))
      values.push_back(*v);
    else
      engine::Debug::LogError(engine::Format("Could not parse \"{0}\" as an integer; the value is skipped", piece),
                              context);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return values;
}

}  // namespace hushwing::flow
