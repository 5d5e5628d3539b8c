// Readers of outside input at 1, 4 and 16 MB (up to each file reader's size cap): the time per
// megabyte must stay flat. Each JSON file is many small objects, the shape that once made every
// reader quadratic, and is read the way the game reads it; texts are many short lines or items.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/headless/script.h"
#include "engine/core/content.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/input/input_actions.h"
#include "game/flow/remote_values.h"
#include "platform/deployment_settings.h"
#include "platform/device.h"
#include "platform/device_profile.h"
#include "platform/save_file.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMegabyte = 1024 * 1024;

// The run's own folder of documents, removed when the run ends.
struct BenchFolder {
  fs::path path = fs::temp_directory_path() / ("hushwing-bench-readers-" + std::to_string(::getpid()));
  BenchFolder() { fs::create_directories(path); }
  ~BenchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& BenchDir() {
  static const BenchFolder folder;
  return folder.path;
}

// `head`, then `item(i)` for i = 0, 1, ... joined by commas, then `tail`: as many items as fit in
// `bytes`, a reader's cap included.
std::string Document(std::string_view head, const std::function<std::string(size_t)>& item, std::string_view tail,
                     size_t bytes) {
  std::string text(head);
  for (size_t i = 0;; ++i) {
    const std::string next = (i ? "," : "") + item(i);
    if (text.size() + next.size() + tail.size() > bytes) break;
    text += next;
  }
  text += tail;
  return text;
}

// Many empty objects in an array, under a field the reader does not take.
std::string EmptyObjects(std::string_view head, size_t bytes) {
  return Document(
      head, [](size_t) { return std::string("{}"); }, "]}", bytes);
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void Report(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["MB"] = double(bytes) / double(kMegabyte);
}

// The readers log what they skip or refuse; a benchmark's output is its table.
struct QuietLog {
  QuietLog() { engine::Debug::ClearSinks(); }
  ~QuietLog() { engine::Debug::AddSink(std::make_shared<engine::ConsoleSink>()); }
};

void BM_ReadSaveFile(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * kMegabyte;
  const fs::path path = BenchDir() / "LocalSave.hwsave";
  Write(path, Document(R"({"format": "hushwing-save", "version": 1, "entries": {)",
                       [](size_t i) { return "\"k" + std::to_string(i) + R"(": {"type": "int32", "value": 1})"; }, "}}",
                       bytes));
  for (auto _ : state) {
    platform::SaveFile save(path);
    if (!save.setAsidePath().empty()) state.SkipWithError("the save file was set aside");
    benchmark::DoNotOptimize(save.Keys().size());
  }
  Report(state, bytes);
}
BENCHMARK(BM_ReadSaveFile)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Capped at 4 MB.
void BM_ReadPrefs(benchmark::State& state) {
  QuietLog quiet;
  const size_t bytes = size_t(state.range(0)) * kMegabyte;
  const fs::path path = BenchDir() / "prefs.json";
  Write(path, EmptyObjects(R"({"NumberOfCoins": 316, "skipped": [)", bytes));
  for (auto _ : state) {
    engine::PlayerPrefs::Open(path.string());
    if (engine::PlayerPrefs::GetInt("NumberOfCoins") != 316) state.SkipWithError("the preferences were not read");
  }
  engine::PlayerPrefs::Unload();
  Report(state, bytes);
}
BENCHMARK(BM_ReadPrefs)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// What --check runs on a scene file: read, built off-world and thrown away.
void BM_ReadScene(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * kMegabyte;
  const fs::path root = BenchDir() / "content";
  fs::create_directories(root / "scenes");
  Write(root / "build.json", R"({"scenes": ["scenes/big.json"]})");
  Write(root / "scenes/big.json",
        Document(R"({"objects": [)",
                 [](size_t i) { return R"({"name": "o)" + std::to_string(i) + R"(", "layer": 1})"; }, "]}", bytes));
  engine::World::Reset();
  engine::Content::set_root(root.string());
  for (auto _ : state) {
    engine::Content::ClearCache();
    engine::Content::Validate("scenes/big.json");
  }
  engine::Content::set_root(HUSHWING_CONTENT_DIR);
  engine::World::Reset();
  Report(state, bytes);
}
BENCHMARK(BM_ReadScene)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// The file reader caps profiles at 1 MB; the text reader behind it is measured past that.
void BM_ReadDeviceProfile(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * kMegabyte;
  const std::string text = Document(R"({"seed": 1, "timeline": [)",
                                    [](size_t i) { return R"({"at": )" + std::to_string(i % 600) + "}"; }, "]}", bytes);
  for (auto _ : state) benchmark::DoNotOptimize(platform::ParseDeviceProfile(text, "bench.json").timeline.size());
  Report(state, bytes);
}
BENCHMARK(BM_ReadDeviceProfile)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Refused once read whole: the array is an unknown field. Capped at 1 MB as a file, like profiles.
void BM_ReadDeploymentSettings(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * kMegabyte;
  const std::string text = EmptyObjects(R"({"packageId": "com.hushwing.game", "extra": [)", bytes);
  auto noEnvironment = [](const char*) { return std::optional<std::string>(); };
  for (auto _ : state) {
    try {
      platform::ParseDeploymentSettings(text, "bench.json", noEnvironment);
      state.SkipWithError("accepted an unknown field");
    } catch (const platform::ConfigFileError&) {}
  }
  Report(state, bytes);
}
BENCHMARK(BM_ReadDeploymentSettings)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// The file reader caps input assets at 4 MB; the text reader is measured past that.
void BM_ReadInputAsset(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * kMegabyte;
  const std::string text =
      Document(R"({"name": "Player", "maps": [)",
               [](size_t i) {
                 return R"({"name": "m)" + std::to_string(i) + R"(", "actions": [{"name": "Move", "type": "Value"}]})";
               },
               "]}", bytes);
  for (auto _ : state) benchmark::DoNotOptimize(engine::InputActionAsset::FromJson(text, "bench.json"));
  Report(state, bytes);
}
BENCHMARK(BM_ReadInputAsset)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// The remote values kept across runs (capped at 4 MB), then a remote list parameter's text.
void BM_ReadRemoteValues(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * kMegabyte;
  const fs::path path = BenchDir() / "remote_config.json";
  Write(path, EmptyObjects(R"({"active": {"ConfigPromoURL": ""}, "history": [)", bytes));
  platform::Device& device =
      platform::Device::Install(platform::DeviceProfile{}, [] { return engine::Time::realtimeSinceStartupAsDouble(); });
  for (auto _ : state) {
    device.remoteConfig().SetStoragePath(path);
    if (!fs::exists(path)) state.SkipWithError("the remote values were set aside");
  }
  platform::Device::Reset();
  Report(state, bytes);
}
BENCHMARK(BM_ReadRemoteValues)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_ReadRemoteIntList(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * kMegabyte;
  const std::string text = Document(
      "", [](size_t i) { return std::to_string(i % 1000); }, "", bytes);
  std::string list = text;
  std::replace(list.begin(), list.end(), ',', ';');
  for (auto _ : state) benchmark::DoNotOptimize(hushwing::flow::ParseIntList(list).size());
  Report(state, bytes);
}
BENCHMARK(BM_ReadRemoteIntList)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// A script's text as the runner reads it, one timed step a line; the file reader caps scripts at
// 1 MB, the text reader is measured past that.
void BM_ReadScript(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * kMegabyte;
  std::string text;
  for (size_t i = 0; text.size() < bytes; ++i) text += "stick 0 1 at " + std::to_string(i / 100) + " s\n";
  for (auto _ : state) {
    hushwing::app::Script script;
    std::string error;
    if (!hushwing::app::ParseScript(text, "bench.txt", script, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(script.steps.size());
  }
  Report(state, bytes);
}
BENCHMARK(BM_ReadScript)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
