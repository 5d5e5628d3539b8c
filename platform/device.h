// The simulated device: every stand-in, configured by one device profile, sharing one clock and
// one events writer. One device is current per process; tests reset it together with the other
// process-wide state.
#pragma once

#include <memory>

#include "platform/ad_network.h"
#include "platform/attribution.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/deployment_settings.h"
#include "platform/device_profile.h"
#include "platform/engine_analytics.h"
#include "platform/network.h"
#include "platform/recording.h"
#include "platform/social.h"

namespace platform {

class Device {
 public:
  explicit Device(DeviceProfile profile = {}, Clock clock = RealClock());
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The current device; made with the built-in default profile, the real clock and deployment
  // settings from the environment alone, when none was installed.
  static Device& Current();
  // Replaces the current device. References to the previous one's stand-ins become invalid.
  static Device& Install(DeviceProfile profile, Clock clock = RealClock());
  static void Reset();

  const DeviceProfile& profile() const { return profile_; }
  // Replaces the time source of every stand-in (the engine's real time since start-up, usually).
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  double now() const { return clock_(); }

  const DeploymentSettings& deployment() const { return deployment_; }
  void SetDeployment(DeploymentSettings settings) { deployment_ = std::move(settings); }

  // Applies one change now: network, pings, remote fetch outcome, ad fill. The profile's timeline
  // applies its changes at their times, on the main thread; script steps call this directly.
  // Each change is logged and written to the events output.
  void Apply(const DeviceChange& change);

  EventsWriter& events() { return events_; }
  Network& network() { return network_; }
  BackendApp& backendApp() { return backendApp_; }
  BackendAnalytics& backendAnalytics() { return backendAnalytics_; }
  RemoteConfig& remoteConfig() { return remoteConfig_; }
  EngineAnalytics& engineAnalytics() { return engineAnalytics_; }
  Attribution& attribution() { return attribution_; }
  LocalUser& localUser() { return localUser_; }
  AdNetwork& adNetwork() { return adNetwork_; }

 private:
  DeviceProfile profile_;
  Clock clock_;
  DeploymentSettings deployment_;
  EventsWriter events_;
  Network network_;
  BackendApp backendApp_;
  BackendAnalytics backendAnalytics_;
  RemoteConfig remoteConfig_;
  EngineAnalytics engineAnalytics_;
  Attribution attribution_;
  LocalUser localUser_;
  AdNetwork adNetwork_;
  std::shared_ptr<int> alive_ = std::make_shared<int>();  // last: gone first, dropping timeline steps
};

}  // namespace platform
