/*
 * Rewrites C++ type names with dots between scopes; the short name is whatever follows the last
 * dot.
 */
#include "services/type_names.h"

#include "engine/core/object.h"

namespace Vantor {

std::string FullTypeName(const std::type_info& type) {
  const std::string name = engine::TypeDisplayName(type);
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // Near the end compare sees fewer than two characters and does not match, so it cannot
    // overrun. The extra step skips the second colon.
    if (name.compare(i, 2, "::") == 0) {
      out += '.';
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

std::string ShortTypeName(const std::type_info& type) {
  std::string full = FullTypeName(type);
  size_t dot = full.rfind('.');
  return dot == std::string::npos ? full : full.substr(dot + 1);
}

}  // namespace Vantor
