// Ads: the provider's per-frame step with nothing to do and with one queued action, the hand-off
// from other threads, the thread-safe event the adapter raises, and a load through the simulated
// network from request to the provider's queue.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

#include "alloc_counter.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "platform/ad_network.h"
#include "platform/device.h"
#include "services/ads/admob_manager.h"
#include "services/ads/ads_provider_admob.h"

namespace {

// A world with one initialised provider (no network behind it) and the logs silenced.
Vantor::AdsProvider& QuietProvider() {
  engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
  engine::Debug::ClearSinks();
  auto& ads = engine::GameObject::Create("Ads").AddComponent<Vantor::AdsProvider>();
  ads.Init();
  engine::World::Get().Frame();
  return ads;
}

void BM_AdsIdleFrame(benchmark::State& state) {
  QuietProvider();
  engine::World& world = engine::World::Get();
  const long before = hushwing::bench::Allocations();
  for (auto _ : state) world.Frame();
  state.counters["allocs/frame"] = double(hushwing::bench::Allocations() - before) / double(state.iterations());
}
BENCHMARK(BM_AdsIdleFrame);

// What a notification costs from the enqueueing thread's side to its run in a frame.
void BM_AdsQueuedActionPerFrame(benchmark::State& state) {
  Vantor::AdsProvider& ads = QuietProvider();
  engine::World& world = engine::World::Get();
  int ran = 0;
  for (auto _ : state) {
    ads.AddToActionQueue([&ran] { return ++ran > 0; });
    world.Frame();
  }
  benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_AdsQueuedActionPerFrame);

// Enqueueing while other threads enqueue too: the lock's cost under contention.
void BM_AdsEnqueueContended(benchmark::State& state) {
  static Vantor::AdsProvider* ads = nullptr;
  if (state.thread_index() == 0) ads = &QuietProvider();
  for (auto _ : state) ads->AddToActionQueue([] { return true; });
  if (state.thread_index() == 0) engine::World::Reset();
}
// A fixed count: nothing drains the queue here, so it only grows.
BENCHMARK(BM_AdsEnqueueContended)->Iterations(200000)->Threads(1)->Threads(4);

void BM_ThreadSafeEventInvoke(benchmark::State& state) {
  platform::ThreadSafeEvent<std::string> event;
  std::atomic<int> calls = 0;
  for (int i = 0; i < state.range(0); ++i) event.Add([&calls](std::string) { ++calls; });
  const std::string sender = "InterstitialAd(ca-app-pub-3940256099942544/1033173712)";
  for (auto _ : state) event.Invoke(sender);
  benchmark::DoNotOptimize(calls.load());
}
BENCHMARK(BM_ThreadSafeEventInvoke)->Arg(1)->Arg(2);

// A rewarded load on the simulated network with no latency: request, release at the next drain,
// delivery on the network's thread, and the provider's handler queueing its work.
void BM_AdsRewardedLoadRoundTrip(benchmark::State& state) {
  engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
  engine::Debug::ClearSinks();
  platform::DeviceProfile profile;
  profile.ads.initSeconds = profile.ads.rewarded.loadSeconds = profile.ads.interstitial.loadSeconds = 0;
  profile.ads.banner.loadSeconds = 0;
  platform::Device::Install(profile, [] { return engine::Time::realtimeSinceStartupAsDouble(); });
  auto& ads = engine::GameObject::Create("Ads").AddComponent<Vantor::AdsProviderAdmob>();
  ads.SetAdUnitsId("ca-app-pub-3940256099942544/1033173712", "ca-app-pub-3940256099942544/5224354917",
                   "ca-app-pub-3940256099942544/6300978111");
  ads.Init();
  engine::World& world = engine::World::Get();
  world.RunFrames(5);
  for (auto _ : state) {
    Vantor::AdmobManager::CreateAndLoadRewardedAd();
    world.Frame();  // released and delivered
    world.Frame();  // the provider runs the queued work
  }
  platform::Device::Reset();
  engine::World::Reset();
}
BENCHMARK(BM_AdsRewardedLoadRoundTrip);

}  // namespace
