/*
 * Collects clean-up callbacks and runs them at each world reset through a single engine hook, and
 * formats type names with dots between scopes. Callbacks run in the order they were added and stay
 * registered afterwards.
 */
#include "services/world_reset.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/world.h"

namespace Vantor {

namespace {
// Built on first use, so it is ready even for a caller that runs during static initialisation.
std::vector<std::function<void()>>& Clears() {
  static std::vector<std::function<void()>> clears;
  return clears;
}
}  // namespace

void ClearOnWorldReset(std::function<void()> clear) {
  static bool hooked = false;
  Clears().push_back(std::move(clear));
  if (hooked) return;
  hooked = true;
  // The world keeps its reset hooks across resets, so one hook serves the whole process.
  engine::World::Get().onReset.push_back([] {
    // The list is read at reset time, so callbacks added after the hook run too. A callback must
    // not register another one, since growing the vector would invalidate this loop.
    for (auto& c : Clears()) c();
  });
}

std::string FullTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence free as the deleter. If it fails, the raw type
  // name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  const std::string_view name = status == 0 && demangled ? demangled.get() : type.name();
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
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
