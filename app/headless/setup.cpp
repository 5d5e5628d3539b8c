#include "app/headless/setup.h"

#include <cmath>
#include <filesystem>

#include "engine/core/content.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "platform/deployment_settings.h"
#include "platform/device.h"
#include "platform/device_profile.h"
#include "services/date_time.h"
#include "services/services_setup.h"

namespace hushwing::app {

namespace {
bool calendarSet = false;  // --start-time replaced the services' calendar clock
platform::EventsWriter::Tap eventsTap;
}  // namespace

// Installs the simulated device (profile, deployment settings, events output) on the engine's
// real time, so a headless run on the virtual clock repeats exactly.
bool SetUpServices(const Options& o, int launch, std::string& error) {
  try {
    const std::string profilePath = o.profile.empty() ? engine::Content::PathOf("profiles/default.json") : o.profile;
    platform::Device& device = platform::Device::Install(platform::LoadDeviceProfile(profilePath),
                                                         [] { return engine::Time::realtimeSinceStartupAsDouble(); });
    device.SetDeployment(platform::LoadDeploymentSettings(engine::Content::PathOf("settings/deployment.json")));
    device.events().SetTap(eventsTap);
    device.remoteConfig().SetStoragePath(engine::Application::persistentDataPath() + "/remote_config.json");
    if (!o.eventsOut.empty()) {
      using Mode = platform::EventsWriter::Mode;
      if (!device.events().Open(o.eventsOut, &error, launch == 1 ? Mode::Truncate : Mode::Append)) {
        error = "cannot write events to '" + o.eventsOut + "': " + error;
        return false;
      }
      device.events().Write("app", "launch", {{"launch", launch}}, platform::RecordKind::Launch);
    }
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  if (o.startTime) {
    // The calendar starts where asked and runs on the engine's real time, the virtual clock in a
    // headless run, in the device's own zone.
    Vantor::SystemClock::Override(
        [start = *o.startTime] {
          return start + std::llround(engine::Time::realtimeSinceStartupAsDouble() * double(Vantor::TicksPerSecond));
        },
        Vantor::SystemClock::LocalZoneId());
    calendarSet = true;
  }
  Vantor::OnApplicationLoad();  // before the first scene, as the application's load hook
  return true;
}

void SetEventsTap(platform::EventsWriter::Tap tap) { eventsTap = std::move(tap); }

void TearDownServices() {
  platform::Device::Reset();
  if (calendarSet) Vantor::SystemClock::Restore();
  calendarSet = false;
}

}  // namespace hushwing::app
