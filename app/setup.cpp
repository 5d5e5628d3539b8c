#include "app/setup.h"

#include <filesystem>

#include "engine/core/content.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "platform/deployment_settings.h"
#include "platform/device.h"
#include "platform/device_profile.h"
#include "services/services_setup.h"

namespace hushwing::app {

// Installs the simulated device (profile, deployment settings, events output) on the engine's
// real time, so a headless run on the virtual clock repeats exactly.
bool SetUpServices(const Options& o, std::string& error) {
  try {
    const std::string profilePath = o.profile.empty() ? engine::Content::PathOf("profiles/default.json") : o.profile;
    platform::Device& device = platform::Device::Install(platform::LoadDeviceProfile(profilePath),
                                                         [] { return engine::Time::realtimeSinceStartupAsDouble(); });
    device.SetDeployment(platform::LoadDeploymentSettings(engine::Content::PathOf("settings/deployment.json")));
    device.remoteConfig().SetStoragePath(engine::Application::persistentDataPath() + "/remote_config.json");
    if (!o.eventsOut.empty() && !device.events().Open(o.eventsOut, &error)) {
      error = "cannot write events to '" + o.eventsOut + "': " + error;
      return false;
    }
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  Vantor::OnApplicationLoad();  // before the first scene, as the application's load hook
  return true;
}

void TearDownServices() { platform::Device::Reset(); }

}  // namespace hushwing::app
