// Save-file library: reads and writes touch only memory; Sync pays for the whole file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/save_file.h"

namespace {

// The process id keeps two runs at once off each other's file; within one run every call gives the
// same path, so the benchmarks here share it.
std::filesystem::path BenchFile() {
  return std::filesystem::temp_directory_path() / ("hushwing-bench-" + std::to_string(::getpid()) + ".hwsave");
}

// Writes 43 entries. The load benchmark relies on Reach_level_20 being among them, and int32_t{i}
// stores it as the type that Load asks for.
void FillTypicalStore(platform::SaveFile& save) {
  for (int i = 0; i < 40; ++i) save.Save("Reach_level_" + std::to_string(i), int32_t{i});
  save.Save("custom_first_open_time", int64_t{1700000000});
  save.Save("LastConsecutiveDay", platform::DateTime{638400000000000000, platform::DateTimeKind::Local});
  save.Save("SyncHashSet", std::vector<std::string>{"NewLevelId", "Chick"});
}

void BM_SaveFileLoadInt(benchmark::State& state) {
  platform::SaveFile save(BenchFile());
  FillTypicalStore(save);
  for (auto _ : state) benchmark::DoNotOptimize(save.Load("Reach_level_20", int32_t{0}));
}
BENCHMARK(BM_SaveFileLoadInt);

void BM_SaveFileSaveInt(benchmark::State& state) {
  platform::SaveFile save(BenchFile());
  FillTypicalStore(save);
  int32_t i = 0;
  // The mask keeps the value within 0 to 65535. The first pass adds the key and later ones
  // overwrite it, so the store stops growing.
  for (auto _ : state) save.Save("NewLevelId", i++ & 0xffff);
}
BENCHMARK(BM_SaveFileSaveInt);

void BM_SaveFileSync(benchmark::State& state) {
  const auto path = BenchFile();
  platform::SaveFile save(path);
  FillTypicalStore(save);
  int32_t i = 0;
  for (auto _ : state) {
    save.Save("NewLevelId", i++ & 0xffff);  // dirty, so every Sync writes
    benchmark::DoNotOptimize(save.Sync());
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveFileSync);

}  // namespace
