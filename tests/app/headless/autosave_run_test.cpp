// A play-through's progress reaches the disk soon after it is made: at every frame the files hold
// what memory held at some moment of the last autosave delay, so a kill at any frame loses at most
// that much play.
#include <algorithm>
#include <deque>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/headless/runner.h"
#include "engine/core/autosave.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "services/storage_module.h"

namespace hushwing::app {
namespace {

constexpr const char* kPrefsKeys[] = {"NumberOfCoins", "NumberOfLevel", "NumberOfMysKeys", "SavedScene", "LevelCoin"};

nlohmann::json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
}

// The progress the game holds in memory, and the progress its files hold, in one shape.
nlohmann::json InMemory() {
  nlohmann::json out = nlohmann::json::object();
  for (const char* key : kPrefsKeys)
    if (engine::PlayerPrefs::HasKey(key)) out[key] = engine::PlayerPrefs::GetInt(key);
  if (Vantor::StorageModule::IsInitialized() && Vantor::StorageModule::HasKey("NewLevelId"))
    out["NewLevelId"] = Vantor::StorageModule::GetValue<int>("NewLevelId");
  return out;
}

nlohmann::json OnDisk(const std::string& dataDir) {
  nlohmann::json out = nlohmann::json::object();
  const nlohmann::json prefs = ReadJson(dataDir + "/prefs.json");
  for (const char* key : kPrefsKeys)
    if (prefs.is_object() && prefs.contains(key)) out[key] = prefs[key];
  const nlohmann::json save = ReadJson(dataDir + "/LocalSave.hwsave");
  if (save.is_object() && save["entries"].contains("NewLevelId"))
    out["NewLevelId"] = save["entries"]["NewLevelId"]["value"];
  return out;
}

TEST(PlayThrough, TheFilesAreNeverMoreThanTheAutosaveDelayBehind) {
  char pattern[] = "/tmp/hushwing-autosave-XXXXXX";
  const std::string dataDir = mkdtemp(pattern);
  Options o;
  o.headless = true;
  o.dataDir = dataDir;
  o.contentDir = HUSHWING_CONTENT_DIR;
  o.script = std::string(HUSHWING_CONTENT_DIR) + "/scripts/playthrough.txt";
  engine::Debug::ClearSinks();
  engine::Debug::AddSink(std::make_shared<engine::CaptureSink>());

  struct Seen {
    double time;
    nlohmann::json progress;
  };
  std::deque<Seen> recent;  // memory at each frame end of the last delay, and one before
  double worst = 0.0;       // how long ago memory last held what the files hold
  int changes = 0;
  bool failed = false;
  // At the start of a frame memory and files are as the last frame left them.
  engine::ScopedConnection watch = engine::World::OnBeforeFrame([&] {
    const double now = engine::Time::realtimeSinceStartupAsDouble();
    const nlohmann::json memory = InMemory();
    if (!recent.empty() && recent.back().progress != memory) ++changes;
    recent.push_back({now, memory});
    while (recent.size() > 2 && recent[1].time < now - engine::kAutosaveDelay - 0.1) recent.pop_front();
    const nlohmann::json disk = OnDisk(dataDir);
    double behind = -1.0;
    for (auto it = recent.rbegin(); it != recent.rend() && behind < 0; ++it)
      if (it->progress == disk) behind = now - it->time;
    if (behind >= 0) {
      worst = std::max(worst, behind);
    } else if (!failed) {  // the first such frame says enough
      failed = true;
      ADD_FAILURE() << "at " << now << " s the files hold " << disk.dump() << ", which memory has not held for "
                    << engine::kAutosaveDelay << " s; memory: " << memory.dump();
    }
  });
  EXPECT_EQ(RunHeadless(o), 0);
  watch.Disconnect();
  engine::World::Reset();
  engine::PlayerPrefs::Unload();
  engine::Debug::ClearSinks();
  engine::Debug::AddSink(std::make_shared<engine::ConsoleSink>());
  std::filesystem::remove_all(dataDir);
  EXPECT_GT(changes, 5) << "the play-through changed too little to show anything";
  EXPECT_LE(worst, engine::kAutosaveDelay + 0.05);
}

}  // namespace
}  // namespace hushwing::app
