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

// The smallest useful Update: one float addition, so a timed frame is almost wholly the cost of
// reaching each behaviour.
class Ticker : public Behaviour {
 public:
  float value = 0.0f;
  void Update() override { value += Time::deltaTime(); }
};

// Adds nothing of its own; it exists so that the coroutines have a behaviour to run on.
class BenchRoutineHost : public Behaviour {};

void BM_UpdateDispatch(benchmark::State& state) {
  World::Reset();
  for (int i = 0; i < state.range(0); ++i) GameObject::Create("t").AddComponent<Ticker>();
  // Two untimed frames first, so work done only when objects are new stays out of the time and the
  // allocation count.
  World::Get().RunFrames(2);
  long before = hushwing::bench::Allocations();
  for (auto _ : state) World::Get().Frame();
  state.counters["allocs_per_frame"] = double(hushwing::bench::Allocations() - before) / double(state.iterations());
  // The rate is behaviours times iterations over elapsed time, and kInvert turns it into seconds
  // per behaviour: a 50 us frame over 10000 tickers gives 5e-9, printed as 5n.
  state.counters["ns_per_behaviour"] = benchmark::Counter(
      double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  World::Reset();
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000);

void BM_RoutineResume(benchmark::State& state) {
  World::Reset();
  auto& host = GameObject::Create("r").AddComponent<BenchRoutineHost>();
  const int routines = int(state.range(0));
  // Each routine loops forever, so the number resumed per frame stays constant. The lambda must
  // capture nothing: its closure is a temporary that is gone before the first resume from a later
  // frame.
  for (int i = 0; i < routines; ++i)
    host.StartCoroutine([]() -> Routine {
      while (true) co_await NextFrame{};
    }());
  World::Get().RunFrames(2);
  long before = hushwing::bench::Allocations();
  for (auto _ : state) World::Get().Frame();
  state.counters["allocs_per_frame"] = double(hushwing::bench::Allocations() - before) / double(state.iterations());
  // Routines times iterations over elapsed time: 1000 routines in a 20 us frame make 50 million
  // resumes a second.
  state.counters["resumes_per_s"] = benchmark::Counter(double(routines), benchmark::Counter::kIsIterationInvariantRate);
  World::Reset();
}
BENCHMARK(BM_RoutineResume)->Arg(1000);

void BM_LoadScene1000(benchmark::State& state) {
  std::string dir = std::filesystem::temp_directory_path() / "hushwing-bench-content";
  std::filesystem::create_directories(dir + "/scenes");
  {
    // Both streams live in this block so that they are flushed and closed before the loader opens
    // the files.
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
  // Reset is inside the timed loop, so tearing down the previous iteration's thousand objects is
  // part of the figure, unlike in BM_LoadScene.
  for (auto _ : state) {
    World::Reset();
    Content::InstallSceneLoader();
    World::Get().OpenScene(0);
    benchmark::DoNotOptimize(World::Get().objects().size());
  }
  World::Reset();
  // The content root is process-wide, so it is put back for the benchmarks that run after this
  // one.
  Content::set_root(HUSHWING_CONTENT_DIR);
}
BENCHMARK(BM_LoadScene1000)->Unit(benchmark::kMillisecond);

// A content folder whose one scene holds `objects` objects: groups of ten, a root with a
// component and nine children.
std::string BigSceneContent(int64_t objects) {
  const std::string dir =
      std::filesystem::temp_directory_path() / ("hushwing-bench-objects-" + std::to_string(objects));
  // The folder outlives the run and is reused as it stands. After changing what is generated
  // below, delete the old folder or the earlier scene is measured.
  if (std::filesystem::exists(dir + "/build.json")) return dir;
  std::filesystem::create_directories(dir + "/scenes");
  std::string scene = R"({"objects": [)";
  // 10000 objects make 1000 roots with nine children each. The division drops a remainder, so
  // counts should be multiples of ten.
  for (int64_t root = 0; root < objects / 10; ++root) {
    scene += (root ? "," : "") + std::string(R"({"name": "g)") + std::to_string(root) +
             R"(", "components": [{"type": "DemoSpinner"}], "children": [)";
    for (int child = 0; child < 9; ++child)
      scene +=
          (child ? "," : "") + std::string(R"({"name": "c)") + std::to_string(child) + R"(", "position": [1, 0, 2]})";
    scene += "]}";
  }
  scene += "]}";
  std::ofstream(dir + "/scenes/big.json") << scene;
  // Written last, because its presence is what marks the folder as complete for the next call.
  std::ofstream(dir + "/build.json") << R"({"scenes": ["scenes/big.json"]})";
  return dir;
}

// Opening a scene as the game does: read, parse, build, adopt into the world, wake.
void BM_LoadScene(benchmark::State& state) {
  Content::set_root(BigSceneContent(state.range(0)));
  for (auto _ : state) {
    // Destroying the previous world and emptying the cache happen off the clock, leaving only
    // OpenScene timed.
    state.PauseTiming();
    World::Reset();
    Content::ClearCache();  // the first open in a run reads the file
    Content::InstallSceneLoader();
    state.ResumeTiming();
    World::Get().OpenScene(0);
    if (!World::Get().sceneLoadError().empty()) state.SkipWithError(World::Get().sceneLoadError().c_str());
  }
  World::Reset();
  Content::set_root(HUSHWING_CONTENT_DIR);
  state.counters["objects"] = double(state.range(0));
}
BENCHMARK(BM_LoadScene)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// What --check does with the same file: read, parse, build off-world, throw away.
void BM_CheckScene(benchmark::State& state) {
  Content::set_root(BigSceneContent(state.range(0)));
  World::Reset();
  for (auto _ : state) {
    // Cleared in every iteration so that the file is read and parsed again; this small cost is
    // inside the timing.
    Content::ClearCache();
    Content::Validate("scenes/big.json");
  }
  World::Reset();
  Content::set_root(HUSHWING_CONTENT_DIR);
  state.counters["objects"] = double(state.range(0));
}
BENCHMARK(BM_CheckScene)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
