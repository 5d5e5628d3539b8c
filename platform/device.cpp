#include "platform/device.h"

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
}

Device& Device::Current() {
  auto& device = CurrentDevice();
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
