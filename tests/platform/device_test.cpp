#include "platform/device.h"

#include "platform_fixture.h"

namespace platform_test {
namespace {

class DeviceTest : public PlatformTest {
 protected:
  // The reset comes first because the device was given a clock that reads this fixture, and may
  // have an event file open in the directory that the base class deletes.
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

// The callback refers to a local variable, so a completion from the replaced device must be
// dropped, not passed on to the new one.
TEST_F(DeviceTest, ReplacingTheDeviceDropsItsPendingCompletions) {
  bool called = false;
  platform::Device::Install({}, clock).backendApp().CheckAndFixDependencies([&](auto) { called = true; });
  platform::Device::Install({}, clock);
  Frame(10);
  EXPECT_FALSE(called);
}

// A run that goes offline and comes back, a fetch that fails and then succeeds, an ad format
// whose fill dries up: each change takes effect at the first drain at or after its time.
TEST_F(DeviceTest, TheTimelineChangesTheDeviceAtItsTimes) {
  platform::DeviceProfile profile = platform::ParseDeviceProfile(R"({
      "ads": {"interstitial": {"loadSeconds": 0}},
      "timeline": [{"at": 1, "network": "none"},
                   {"at": 2, "network": "carrier", "fetchOutcome": "Failure", "failureReason": "Throttled"},
                   {"at": 3, "fetchOutcome": "Success", "adFill": {"interstitial": 0}}]})",
                                                                 "p.json");
  platform::Device& device = platform::Device::Install(profile, clock);
  ASSERT_TRUE(device.events().Open(dir / "events.jsonl"));
  // Starts a fetch, moves on by exactly the time it takes and returns the settled result. Each
  // call therefore also advances the clock, which matters for the times recorded below.
  auto fetch = [&] {
    device.remoteConfig().Fetch(0, {});
    Frame(profile.remoteConfig.fetchSeconds);
    return device.remoteConfig().info();
  };
  Frame(0.9);
  EXPECT_TRUE(device.network().reachable());
  Frame(0.1);
  EXPECT_EQ(device.network().reachability(), platform::Reachability::NotReachable);
  Frame(1);
  EXPECT_EQ(device.network().reachability(), platform::Reachability::ViaCarrierData);
  // The network is back on carrier data by now, so this failure comes from the changed fetch
  // outcome and not from being offline.
  const platform::FetchInfo failed = fetch();
  EXPECT_EQ(failed.lastFetchStatus, platform::FetchStatus::Failure);
  EXPECT_EQ(failed.lastFetchFailureReason, platform::FetchFailureReason::Throttled);
  Frame(1);
  EXPECT_EQ(fetch().lastFetchStatus, platform::FetchStatus::Success);

  auto ad = device.adNetwork().CreateInterstitial("unit-1");  // not a test unit: fill applies
  // Starts as true and is cleared only by the failure callback, so the check below proves that the
  // failure was delivered.
  bool loaded = true;
  ad->OnAdFailedToLoad.Add([&](const std::string&, const platform::LoadAdError&) { loaded = false; });
  ad->LoadAd(platform::AdRequest::Builder().Build());
  Frame(0);
  device.adNetwork().WaitUntilDelivered();
  EXPECT_FALSE(loaded);

  device.events().Close();
  std::istringstream lines(ReadText(dir / "events.jsonl"));
  std::vector<std::string> changes;
  for (std::string line; std::getline(lines, line);) {
    auto json = nlohmann::json::parse(line);
    if (json["kind"] == "device")
      changes.push_back(json["params"]["change"].get<std::string>() + " at " + json["virtual_time"].dump());
  }
  // The recorded time is that of the drain which applied the change, not the time asked for. The
  // last change was due at 3, but the clock went from 2 to 2.2 during the failed fetch and then to
  // 3.2.
  EXPECT_EQ(changes, (std::vector<std::string>{"network none at 1.0",
                                               "network carrier, fetch Failure, fetch failure reason Throttled at 2.0",
                                               "fetch Success, interstitial fill 0 at 3.2"}));
}

}  // namespace
}  // namespace platform_test
