// What crosses threads in the ads: the provider's main-thread queue, fed from several threads while
// the main loop runs and the ad network delivers its own notifications, and the thread-safe events
// the adapter raises on the network's threads. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "fixture.h"
#include "platform/ad_network_event.h"
#include "platform/device.h"
#include "services/ads/ads_provider_admob.h"

namespace {

constexpr int kThreads = 4;
constexpr int kActionsPerThread = 1000;

class AdsThreadsTest : public hushwing::testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    platform::DeviceProfile profile;
    profile.ads.initSeconds = 0.01;
    profile.ads.interstitial.loadSeconds = profile.ads.rewarded.loadSeconds = 0.05;
    profile.ads.interstitial.showSeconds = profile.ads.rewarded.showSeconds = 0.2;
    platform::Device::Install(profile, [] { return engine::Time::realtimeSinceStartupAsDouble(); });
  }
};

TEST_F(AdsThreadsTest, EveryQueuedActionRunsOnceInOrderPerThreadOnTheMainThread) {
  auto& ads = engine::GameObject::Create("Ads").AddComponent<Vantor::AdsProviderAdmob>();
  ads.SetAdUnitsId("ca-app-pub-3940256099942544/1033173712", "ca-app-pub-3940256099942544/5224354917",
                   "ca-app-pub-3940256099942544/6300978111");
  platform::Device::Current().adNetwork().SetDeliveryAwaited(false);  // its threads race the loop too
  ads.Init();
  const std::thread::id mainThread = std::this_thread::get_id();

  std::vector<std::vector<int>> ran(kThreads);  // touched on the main thread only
  std::atomic<int> offMainThread = 0;
  std::atomic<bool> go = false;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kActionsPerThread; ++i) {
        ads.AddToActionQueue([&, t, i] {
          if (std::this_thread::get_id() != mainThread) ++offMainThread;
          ran[t].push_back(i);
          return true;
        });
        if (i % 64 == 0) std::this_thread::yield();
      }
    });
  go = true;

  // The main loop keeps the network busy meanwhile: shows, closes and reloads on its threads.
  int total = 0;
  for (int frame = 0; frame < 3 * kThreads * kActionsPerThread && total < kThreads * kActionsPerThread; ++frame) {
    engine::World::Get().Frame();
    if (frame % 40 == 0) ads.ShowInter();
    if (frame % 90 == 0) ads.ShowRV("stress", [](bool) {});
    total = 0;
    for (const auto& r : ran) total += int(r.size());
  }
  for (auto& s : senders) s.join();
  // On a loaded machine the senders may still have been queueing when the loop above gave up:
  // with everything queued, one action a frame drains the rest.
  for (int frame = 0; frame < kThreads * kActionsPerThread + 100 && total < kThreads * kActionsPerThread; ++frame) {
    engine::World::Get().Frame();
    total = 0;
    for (const auto& r : ran) total += int(r.size());
  }

  EXPECT_EQ(offMainThread, 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(int(ran[t].size()), kActionsPerThread) << "thread " << t;
    for (int i = 0; i < kActionsPerThread; ++i) ASSERT_EQ(ran[t][i], i) << "thread " << t;
  }
}

TEST(ThreadSafeEventStress, ARemovedListenerNeverRunsAfterRemoveReturns) {
  platform::ThreadSafeEvent<int> event;
  std::atomic<bool> stop = false;
  std::atomic<int> lateCalls = 0;
  std::vector<std::thread> raisers;
  for (int t = 0; t < 3; ++t)
    raisers.emplace_back([&] {
      while (!stop) event.Invoke(1);
    });

  for (int round = 0; round < 2000; ++round) {
    // Each listener owns state that is freed right after its removal.
    auto state = std::make_unique<std::atomic<bool>>(false);  // true once removed
    std::atomic<bool>* removed = state.get();
    const auto id = event.Add([removed, &lateCalls](int) {
      if (*removed) ++lateCalls;
    });
    std::this_thread::yield();
    event.Remove(id);
    *removed = true;
    state.reset();  // a call still running would now touch freed memory
  }
  stop = true;
  for (auto& r : raisers) r.join();
  EXPECT_EQ(lateCalls, 0);
}

}  // namespace
