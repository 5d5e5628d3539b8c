// Engine core costs: update dispatch, routine resumes, scene loading, and allocations per frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "bench/alloc_counter.h"
#include "engine/core/content.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace {

using namespace engine;

class Ticker : public Behaviour {
 public:
  float value = 0.0f;
  void Update() override { value += Time::deltaTime(); }
};

class BenchRoutineHost : public Behaviour {};

void BM_UpdateDispatch(benchmark::State& state) {
  World::Reset();
  for (int i = 0; i < state.range(0); ++i) GameObject::Create("t").AddComponent<Ticker>();
  World::Get().RunFrames(2);
  long before = hushwing::bench::Allocations();
  for (auto _ : state) World::Get().Frame();
  state.counters["allocs_per_frame"] = double(hushwing::bench::Allocations() - before) / double(state.iterations());
  state.counters["ns_per_behaviour"] = benchmark::Counter(
      double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  World::Reset();
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000);

void BM_RoutineResume(benchmark::State& state) {
  World::Reset();
  auto& host = GameObject::Create("r").AddComponent<BenchRoutineHost>();
  const int routines = int(state.range(0));
  for (int i = 0; i < routines; ++i)
    host.StartCoroutine([]() -> Routine {
      while (true) co_await NextFrame{};
    }());
  World::Get().RunFrames(2);
  long before = hushwing::bench::Allocations();
  for (auto _ : state) World::Get().Frame();
  state.counters["allocs_per_frame"] = double(hushwing::bench::Allocations() - before) / double(state.iterations());
  state.counters["resumes_per_s"] = benchmark::Counter(double(routines), benchmark::Counter::kIsIterationInvariantRate);
  World::Reset();
}
BENCHMARK(BM_RoutineResume)->Arg(1000);

void BM_LoadScene1000(benchmark::State& state) {
  std::string dir = std::filesystem::temp_directory_path() / "hushwing-bench-content";
  std::filesystem::create_directories(dir + "/scenes");
  {
    std::ofstream build(dir + "/build.json");
    build << R"({"scenes": ["scenes/big.json"]})";
    std::ofstream scene(dir + "/scenes/big.json");
    scene << R"({"objects": [)";
    for (int i = 0; i < 1000; ++i)
      scene << (i ? "," : "") << R"({"name": "o)" << i
            << R"(", "position": [1, 2, 3], "components": [{"type": "DemoSpinner", "degreesPerSecond": 10}]})";
    scene << "]}";
  }
  Content::set_root(dir);
  for (auto _ : state) {
    World::Reset();
    Content::InstallSceneLoader();
    World::Get().OpenScene(0);
    benchmark::DoNotOptimize(World::Get().objects().size());
  }
  World::Reset();
  Content::set_root(HUSHWING_CONTENT_DIR);
}
BENCHMARK(BM_LoadScene1000)->Unit(benchmark::kMillisecond);

}  // namespace
