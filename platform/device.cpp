/*
 * Builds the simulated device, applies timed changes to it and owns the one current instance. The
 * constructor queues every timeline change for the main thread, where Apply forwards the fields
 * that are set to the network, remote configuration and ad network.
 */
#include "platform/device.h"

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace platform {

namespace {
std::unique_ptr<Device>& CurrentDevice() {
  static std::unique_ptr<Device> device;
  return device;
}
}  // namespace

Device::Device(DeviceProfile profile, Clock clock)
    : profile_(std::move(profile)),
      clock_(std::move(clock)),
      events_(clock_),
      network_(profile_.network, clock_, profile_.seed),
      backendApp_(profile_.backend, clock_),
      backendAnalytics_(events_),
      remoteConfig_(profile_.remoteConfig, clock_, network_),
      engineAnalytics_(events_),
      attribution_(events_),
      localUser_(profile_.socialGaming, clock_, network_),
      adNetwork_(profile_.ads, clock_, network_, events_, profile_.seed) {
  ApplyEnvironment(deployment_, ProcessEnvironment());
  // Each step copies its change and waits on clock_ by reference, so SetClock also affects steps
  // still waiting.
  for (const DeviceChange& change : profile_.timeline)
    DeliverOnMainThread(clock_, change.at, alive_, [this, change] { Apply(change); });
}

void Device::Apply(const DeviceChange& c) {
  const std::string what = DescribeChange(c);
  engine::Debug::Log(engine::Format("device: {0} at {1} s", what, now()));
  auto params = nlohmann::ordered_json::object();
  params["change"] = what;
  events_.Write("device", "change", params, RecordKind::Device);
  if (c.reachability) network_.SetReachability(*c.reachability);
  if (c.pingAnswered) network_.SetPingAnswered(*c.pingAnswered);
  // SetFetchOutcome always needs an outcome, so a change with only a failure reason passes the
  // current one back.
  if (c.fetchOutcome || c.failureReason)
    remoteConfig_.SetFetchOutcome(c.fetchOutcome.value_or(remoteConfig_.fetchOutcome()), c.failureReason);
  if (c.interstitialFill) adNetwork_.SetFill(AdFormat::Interstitial, *c.interstitialFill);
  if (c.rewardedFill) adNetwork_.SetFill(AdFormat::Rewarded, *c.rewardedFill);
  if (c.bannerFill) adNetwork_.SetFill(AdFormat::Banner, *c.bannerFill);
}

Device& Device::Current() {
  auto& device = CurrentDevice();
  // Also creates a fresh default device after Reset.
  if (!device) device = std::make_unique<Device>();
  return *device;
}

Device& Device::Install(DeviceProfile profile, Clock clock) {
  auto& device = CurrentDevice();
  device.reset();  // the old device's pending completions are dropped with it
  device = std::make_unique<Device>(std::move(profile), std::move(clock));
  return *device;
}

void Device::Reset() { CurrentDevice().reset(); }

}  // namespace platform
