/*
 * Forwards each call to the current platform device, which is looked up anew every time and not
 * kept.
 */
#include "services/device_services.h"

#include "platform/device.h"

namespace Vantor {

void LogBackendEvent(std::string_view name, const BackendParameters& parameters) {
  platform::BackendAnalytics& backend = platform::Device::Current().backendAnalytics();
  if (parameters.empty()) return backend.LogEvent(name);
  std::vector<platform::Parameter> converted;
  converted.reserve(parameters.size());
  // Copied one by one into the platform's own parameter type, keeping the caller's order.
  for (const auto& [key, value] : parameters) converted.push_back({key, value});
  backend.LogEvent(name, converted);
}

bool NetworkReachable() { return platform::Device::Current().network().reachable(); }

std::string PackageId() { return platform::Device::Current().deployment().packageId; }

}  // namespace Vantor
