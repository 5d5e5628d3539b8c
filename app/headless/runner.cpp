#include "app/headless/runner.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/headless/play_report.h"
#include "app/headless/script.h"
#include "app/headless/setup.h"
#include "engine/core/atomic_file.h"
#include "engine/core/content.h"
#include "engine/core/folder_lock.h"
#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "platform/device.h"

namespace hushwing::app {

namespace {

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/hushwing";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/hushwing";
  return ".hushwing";
}

std::string DataDirOf(const Options& o) { return o.dataDir.empty() ? DefaultDataDir() : o.dataDir; }

// Held from the claim to the end of the process, across relaunches: one game per data folder.
std::unique_ptr<engine::FolderLock> dataFolderLock;
std::string claimedDataDir;
RunTotals totals;

// A preferences or save file that exists but cannot be read may hold all the player's progress:
// the game refuses to start rather than run over it with an empty store.
bool ProgressReadable(const std::string& dataDir, std::string& error) {
  for (const char* name : {"prefs.json", "LocalSave.hwsave"}) {
    const std::string path = dataDir + "/" + name;
    std::string problem;
    if (engine::ProbeReadable(path, problem) == engine::ReadStatus::Unreadable) {
      error = "'" + path + "' " + problem +
              "; the game does not start, so that it cannot lose the progress the file may hold. Make it "
              "readable (for example chmod u+rw) and start again.";
      return false;
    }
  }
  return true;
}

// The seeded random source and the scene loader, as every start of a run sets them up.
bool SeedAndInstallContent(const Options& o, std::string& error) {
  engine::Random::InitState(o.seed);
  try {
    engine::Content::InstallSceneLoader();
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace

bool ClaimFolders(const Options& o, std::string& error) {
  std::error_code ec;
  // Checked first, so that a mistyped folder touches nothing.
  if (std::error_code missing; !o.contentDir.empty() && !std::filesystem::is_directory(o.contentDir, missing)) {
    error = "--content: no content folder at '" + o.contentDir + "'";
    return false;
  }
  const std::string dataDir = DataDirOf(o);
  if (dataFolderLock && claimedDataDir == dataDir) return true;
  std::filesystem::create_directories(dataDir, ec);
  if (ec || !std::filesystem::is_directory(dataDir)) {
    error = "cannot use data directory '" + dataDir + "': " + (ec ? ec.message() : "not a directory");
    return false;
  }
  dataFolderLock.reset();
  claimedDataDir.clear();
  dataFolderLock = engine::FolderLock::Take(dataDir, error);
  if (!dataFolderLock || !ProgressReadable(dataDir, error)) return false;
  claimedDataDir = dataDir;
  return true;
}

bool Boot(const Options& o, std::string& error) {
  using namespace engine;
  if (!ClaimFolders(o, error)) return false;
  const std::string dataDir = DataDirOf(o);
  totals = RunTotals{};
  Application::set_persistentDataPath(dataDir);
  PlayerPrefs::Open(dataDir + "/prefs.json");
  if (!o.logFile.empty()) {
    auto sink = std::make_shared<FileSink>(o.logFile);
    if (!sink->ok()) {
      error = "cannot open log file '" + o.logFile + "'";
      return false;
    }
    Debug::AddSink(sink);
  }
  if (!o.contentDir.empty()) Content::set_root(o.contentDir);
  if (!SeedAndInstallContent(o, error)) return false;
  Script script;
  if (!o.script.empty() && !LoadScript(o.script, script, error)) return false;
  int scene = o.scene.value_or(script.startScene.value_or(0));
  if (!o.scene && o.scenePath.empty() && !script.startSceneName.empty()) {
    scene = World::Get().BuildIndexOf(script.startSceneName);
    if (scene < 0) {
      error = o.script + ": no scene '" + script.startSceneName + "' in the build list";
      return false;
    }
  }
  std::string scenePath = o.scenePath;
  if (!o.scene && scenePath.empty()) scenePath = script.startScenePath;
  if (!scenePath.empty()) {
    // Development scenes are kept out of the shipping list; opened by path they are appended to it
    // for this run, so their own restart and exit buttons have a build index to use.
    if (!std::filesystem::is_regular_file(Content::PathOf(scenePath))) {
      error = "scene " + scenePath + ": no such scene file in " + Content::root();
      return false;
    }
    scene = World::Get().AddToBuildList(scenePath);
  }
  if (scene >= int(World::Get().buildList().size())) {
    error = "scene " + std::to_string(scene) + " is not in the build list";
    return false;
  }
  if (!SetUpServices(o, 1, error)) return false;
  if (!o.script.empty()) InstallScript(std::move(script));
  World::Get().OpenScene(scene);
  // The launch's resume, after the first frame has run the start-up scene's set-up: the session
  // clock closes the last run's session and counts the day, as on a return from the background.
  World::Get().RaiseResumeAfterNextFrame();
  if (!World::Get().sceneLoadError().empty()) {
    error = World::Get().sceneLoadError();
    return false;
  }
  return true;
}

bool Relaunch(const Options& o, std::unique_ptr<engine::Clock> clock, std::string& error) {
  using namespace engine;
  Script rest;
  if (!TakeRelaunch(rest)) return true;
  Debug::Log("relaunch: the game closes and starts again from start-up");
  totals.gameTime += Time::timeAsDouble();
  totals.realTime += double(Time::unscaledTime());
  ++totals.launches;
  Shutdown();
  PlayerPrefs::Unload();
  World::Reset(std::move(clock));
  PlayerPrefs::Open(Application::persistentDataPath() + "/prefs.json");
  if (!SeedAndInstallContent(o, error)) return false;
  if (!SetUpServices(o, totals.launches, error)) return false;
  InstallRelaunched(std::move(rest));
  World::Get().OpenScene(0);
  return true;
}

RunTotals RunSoFar() {
  RunTotals now = totals;
  now.gameTime += engine::Time::timeAsDouble();
  now.realTime += double(engine::Time::unscaledTime());
  return now;
}

void Shutdown() {
  engine::World::Get().RaiseQuit();
  engine::PlayerPrefs::Save();
  TearDownServices();
}

int RunHeadless(const Options& o) {
  using namespace engine;
  World::Reset(std::make_unique<VirtualClock>(1.0 / o.fps));
  // The recorder outlives every device that hands it lines.
  struct Recording {
    PlayRecorder recorder;
    Recording() { SetEventsTap(recorder.Tap()); }
    ~Recording() {
      SetEventsTap({});
      platform::Device::Reset();
    }
  };
  std::optional<Recording> recording;
  if (!o.report.empty()) recording.emplace();
  PlayRecorder* recorder = recording ? &recording->recorder : nullptr;
  std::string error;
  if (!Boot(o, error)) {
    std::fprintf(stderr, "hushwing: %s\n", error.c_str());
    return 1;
  }
  long frame = 0;
  // A scene that fails to load ends the run: nothing after it would be the game. A relaunch makes a
  // new world, so the loop asks for the current one each time.
  while (!World::Get().quitRequested() && ScriptFailure().empty() && World::Get().sceneLoadError().empty()) {
    if (o.frames && frame >= *o.frames) break;
    if (o.seconds && RunSoFar().realTime + 1e-9 >= *o.seconds) break;
    World::Get().Frame();
    ++frame;
    if (recorder) recorder->AfterFrame();
    if (RelaunchPending() && !Relaunch(o, std::make_unique<VirtualClock>(1.0 / o.fps), error)) {
      std::fprintf(stderr, "hushwing: relaunch: %s\n", error.c_str());
      return 1;
    }
  }
  const RunTotals run = RunSoFar();
  Debug::Log(Format("headless run ended after {0} frames, {1} s of game time, {2} launch{3}, in scene '{4}'", frame,
                    std::round(run.gameTime * 1000.0) / 1000.0, run.launches, run.launches == 1 ? "" : "es",
                    SceneManager::GetActiveScene().name));
  const std::string sceneError = World::Get().sceneLoadError();
  if (!o.script.empty()) FinishScript();
  Shutdown();
  bool overBudget = false;
  if (recorder) {
    const PlayRecord& record = recorder->record();
    const std::string name = std::filesystem::path(o.script.empty() ? "run" : o.script).stem().string();
    std::fputs((o.report == "economy" ? EconomyReport(record, name) : BudgetsReport(record)).c_str(), stdout);
    overBudget = o.report == "budgets" && !BudgetProblems(record).empty();
  }
  if (!sceneError.empty()) {
    std::fprintf(stderr, "hushwing: %s\n", sceneError.c_str());
    return 1;
  }
  if (!ScriptFailure().empty()) {
    std::fprintf(stderr, "hushwing: %s: %s\n", o.script.c_str(), ScriptFailure().c_str());
    return 1;
  }
  if (overBudget) {
    std::fprintf(stderr, "hushwing: the run went over its budgets\n");
    return 1;
  }
  return 0;
}

}  // namespace hushwing::app
