/*
 * Turns remote parameter text into integers, leaving number parsing to the remote config service
 * and splitting lists here.
 */
#include "game/flow/remote_values.h"

#include "engine/core/json_error.h"
#include "engine/core/log.h"
#include "services/remote_config/remote_number.h"

namespace hushwing::flow {

std::optional<int> ParseInt(std::string_view text) { return Vantor::ParseRemoteNumber<int>(text); }

std::vector<int> ParseIntList(std::string_view text, const engine::Object* context) {
  std::vector<int> values;
  size_t start = 0;
  // "3;x;7" gives 3 and 7 with one error logged; empty text is one empty piece, so it logs an
  // error and gives an empty list.
  while (true) {
    size_t end = text.find(';', start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (std::optional<int> v = ParseInt(piece))
      values.push_back(*v);
    else
      engine::Debug::LogError(
          engine::Format("Could not parse \"{0}\" as an integer; the value is skipped", engine::EscapeBytes(piece)),
          context);
    // Must precede the advance: npos plus one wraps to 0 and would restart the scan forever.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return values;
}

}  // namespace hushwing::flow
