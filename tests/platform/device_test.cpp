#include "platform/device.h"

#include "platform_fixture.h"

namespace platform_test {
namespace {

class DeviceTest : public PlatformTest {
 protected:
  void TearDown() override {
    platform::Device::Reset();
    PlatformTest::TearDown();
  }
};

TEST_F(DeviceTest, StandInsShareTheProfileNetworkAndClock) {
  platform::DeviceProfile profile;
  profile.network.reachability = platform::Reachability::NotReachable;
  platform::Device& device = platform::Device::Install(profile, clock);
  EXPECT_EQ(&platform::Device::Current(), &device);

  bool done = false;
  device.remoteConfig().Fetch(0, [&] { done = true; });
  Frame(profile.remoteConfig.fetchSeconds);
  EXPECT_TRUE(done);
  EXPECT_EQ(device.remoteConfig().info().lastFetchStatus, platform::FetchStatus::Failure);  // offline

  double later = 100;
  device.SetClock([&] { return later; });
  EXPECT_EQ(device.now(), 100);
}

TEST_F(DeviceTest, ReplacingTheDeviceDropsItsPendingCompletions) {
  bool called = false;
  platform::Device::Install({}, clock).backendApp().CheckAndFixDependencies([&](auto) { called = true; });
  platform::Device::Install({}, clock);
  Frame(10);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace platform_test
