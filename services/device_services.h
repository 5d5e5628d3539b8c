// Device facts and backend calls that game components make without a service object in between:
// the level milestones log straight to the analytics backend, the rate-us prompt needs the store
// id, the level flow asks whether any network is up. The game reaches the platform only here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Vantor {

// Parameters as the backend takes them: name and text or whole-number value, in the order given.
using BackendValue = std::variant<std::string, int64_t>;
using BackendParameters = std::vector<std::pair<std::string, BackendValue>>;

void LogBackendEvent(std::string_view name, const BackendParameters& parameters = {});
// The device reports a network connection of any kind.
bool NetworkReachable();
// The application's store id, from the deployment settings.
std::string PackageId();

}  // namespace Vantor
