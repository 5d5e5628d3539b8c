// Services: the analytics transport online and buffered, the storage module's reads and writes,
// and start-up from the start-up scene to the level with every simulated latency at zero.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "alloc_counter.h"
#include "engine/core/content.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "platform/device.h"
#include "services/service_provider.h"
#include "services/services_setup.h"

namespace {

// The lambda runs on the first call only, so the folder is created once and later calls return the
// same string. The process id in the name keeps two runs at the same time apart: process 4321 gets
// hushwing-services-bench-4321.
std::string DataDir() {
  static const std::string dir = [] {
    auto path = std::filesystem::temp_directory_path() / ("hushwing-services-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return dir;
}

// Overwrites only the delays listed here and leaves every other field of the profile at its
// default. `online` changes nothing but the reachability, so the online and buffered benchmarks
// start from otherwise equal devices.
platform::DeviceProfile ZeroLatencies(bool online = true) {
  platform::DeviceProfile profile;
  profile.network.reachability =
      online ? platform::Reachability::ViaLocalNetwork : platform::Reachability::NotReachable;
  profile.network.pingReplySeconds = 0;
  profile.network.pingJitterSeconds = 0;
  profile.backend.checkSeconds = 0;
  profile.remoteConfig.fetchSeconds = 0;
  profile.socialGaming.seconds = 0;
  profile.ads.initSeconds = 0;
  return profile;
}

// A fresh run from the shipped start-up scene on an empty data directory; false when the level
// never opened.
bool StartUp(const platform::DeviceProfile& profile, int* frames = nullptr) {
  engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
  // The folder is shared by every benchmark and iteration in the process, so a save from an
  // earlier one could still be here. A file that does not exist is no error for remove().
  std::filesystem::remove(std::filesystem::path(DataDir()) / "LocalSave.hwsave");
  // The device gets a function, not a number, so it can read the engine's current time whenever it
  // asks.
  platform::Device::Install(profile, [] { return engine::Time::realtimeSinceStartupAsDouble(); });
  Vantor::OnApplicationLoad();
  engine::World::Get().OpenScene(0);
  // The limit turns a start-up that hangs into a failure: 1000 frames of 1/60 s are about 16.7
  // simulated seconds. The scene is checked after each frame, so a level that is active after the
  // first one reports 1.
  for (int f = 1; f <= 1000; ++f) {
    engine::World::Get().Frame();
    if (engine::SceneManager::GetActiveScene().buildIndex == 1) {
      if (frames) *frames = f;
      return true;
    }
  }
  return false;
}

// Every benchmark calls this first, so each also works when a filter runs it alone. The static
// makes repeated calls free of effect.
void Prepare() {
  static const bool once = [] {
    engine::Debug::ClearSinks();
    engine::Debug::SetDebugBuild(false);  // the transport, not the development log line
    engine::Application::set_persistentDataPath(DataDir());
    engine::Content::InstallSceneLoader();
    return true;
  }();
  (void)once;
}

const Vantor::EventPayload kPayload{{"level", int64_t(12)}, {"seconds", 34.5f}, {"win", true}};

void BM_SendEventOnline(benchmark::State& state) {
  Prepare();
  if (!StartUp(ZeroLatencies())) return state.SkipWithError("start-up did not reach the level");
  Vantor::AnalyticsProvider& analytics = *Vantor::ServiceProvider::Analytics();
  // Read after start-up, so that only what happens from here on is counted: 3000 allocations over
  // 1000 events would report 3.
  const long before = hushwing::bench::Allocations();
  for (auto _ : state) analytics.SendEvent("level_finish", kPayload);
  state.counters["allocs_per_event"] = double(hushwing::bench::Allocations() - before) / double(state.iterations());
}
BENCHMARK(BM_SendEventOnline);

void BM_SendEventBuffered(benchmark::State& state) {
  Prepare();
  if (!StartUp(ZeroLatencies(/*online=*/false))) return state.SkipWithError("start-up did not reach the level");
  // Without this check an offline profile that had no effect would time the online path under the
  // buffered name.
  if (Vantor::InternetChecker::InternetAvailable()) return state.SkipWithError("the device still counts as online");
  Vantor::AnalyticsProvider& analytics = *Vantor::ServiceProvider::Analytics();
  const long before = hushwing::bench::Allocations();
  for (auto _ : state) analytics.SendEvent("level_finish", kPayload);
  state.counters["allocs_per_event"] = double(hushwing::bench::Allocations() - before) / double(state.iterations());
}
// The buffer has no limit by design; a fixed count keeps the benchmark's memory bounded.
BENCHMARK(BM_SendEventBuffered)->Iterations(200000);

void BM_StorageGetInt(benchmark::State& state) {
  Prepare();
  engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
  Vantor::StorageModule::Initialize();
  // Fills the store with keys 0 to 39 before timing, so the lookup below finds a stored 20 among
  // them and not the default 0.
  for (int i = 0; i < 40; ++i) Vantor::StorageModule::SetValue<int>("Reach_level_" + std::to_string(i), i);
  for (auto _ : state) benchmark::DoNotOptimize(Vantor::StorageModule::GetValue<int>("Reach_level_20", 0));
}
BENCHMARK(BM_StorageGetInt);

void BM_StorageSetInt(benchmark::State& state) {
  Prepare();
  engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
  Vantor::StorageModule::Initialize();
  int i = 0;
  // The mask keeps the value within 0 to 65535, and each write differs from the one before; after
  // 65535 comes 0 again.
  for (auto _ : state) Vantor::StorageModule::SetValue<int>("NewLevelId", i++ & 0xffff);
}
BENCHMARK(BM_StorageSetInt);

void BM_StorageSetSession(benchmark::State& state) {
  Prepare();
  engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
  Vantor::StorageModule::Initialize();
  Vantor::SessionContainer session(Vantor::SystemClock::UtcNow());
  for (auto _ : state) {
    // One tick more each time, so that no write repeats the previous session's value.
    ++session.LastActivityTimeUTC.ticks;
    Vantor::StorageModule::SetValue("LastSession", session);
  }
}
BENCHMARK(BM_StorageSetSession);

// Wall time per start-up is the benchmark's own time; frames is how many frames the level took.
void BM_StartUpToLevel(benchmark::State& state) {
  Prepare();
  int frames = 0;
  for (auto _ : state)
    if (!StartUp(ZeroLatencies(), &frames)) return state.SkipWithError("start-up did not reach the level");
  // The count from the last start-up, not an average over the iterations.
  state.counters["frames"] = frames;
}
BENCHMARK(BM_StartUpToLevel)->Unit(benchmark::kMillisecond);

}  // namespace
