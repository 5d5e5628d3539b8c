// Set-up shared by the services tests: the engine fixture (virtual clock, fresh data directory,
// captured logs, simulated device), a fixed calendar clock, and a test content root holding the
// shipped start-up scene (optionally edited) at build index 0 and the level at index 1.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/content.h"
#include "engine/core/main_thread.h"
#include "fixture.h"
#include "services/date_time.h"
#include "services/service_provider.h"
#include "services/services_setup.h"

namespace services_test {

using nlohmann::json;

inline int64_t Ticks(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return Vantor::FromCivil({year, month, day, hour, minute, second});
}

class ServicesTest : public hushwing::testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    engine::Debug::SetDebugBuild(true);
    Vantor::SystemClock::Override([this] { return utcNow; }, "UTC");
    contentRoot = dataDir + "/content";
    std::filesystem::create_directories(contentRoot + "/scenes");
  }

  void TearDown() override {
    engine::Content::set_root(HUSHWING_CONTENT_DIR);
    engine::Content::ClearCache();
    WorldTest::TearDown();
    engine::Debug::SetDebugBuild(true);
  }

  platform::Device& device() { return platform::Device::Current(); }
  platform::Device& Install(platform::DeviceProfile profile) {
    return platform::Device::Install(std::move(profile), [] { return engine::Time::realtimeSinceStartupAsDouble(); });
  }
  void SetZone(const std::string& zone) {
    Vantor::SystemClock::Override([this] { return utcNow; }, zone);
  }

  // The shipped start-up scene, as JSON.
  // The shipped start-up scene's services object; the game's persistent overlays beside it are
  // not this layer's.
  static json StartupScene() {
    std::ifstream in(std::string(HUSHWING_CONTENT_DIR) + "/scenes/startup.json");
    json scene = json::parse(in);
    scene["objects"] = json::array({scene["objects"][0]});
    return scene;
  }
  // The component of the given type on the start-up scene's services object.
  static json& ServiceComponent(json& scene, const std::string& type) {
    for (json& c : scene["objects"][0]["components"])
      if (c["type"] == type) return c;
    throw std::runtime_error("no " + type + " in the start-up scene");
  }
  // Swaps a component type for another, references included.
  static void ReplaceType(json& scene, const std::string& from, const std::string& to) {
    ServiceComponent(scene, from)["type"] = to;
    for (auto& [key, value] : ServiceComponent(scene, "ServiceProvider").items())
      if (value == "Services#" + from) value = "Services#" + to;
  }
  // The start-up scene with the base initialiser and remote provider, which complete within Init.
  static json ImmediateStartupScene() {
    json scene = StartupScene();
    ReplaceType(scene, "FirebaseInitializer", "BaseFirebaseInitializer");
    ReplaceType(scene, "RemoteConfigProvider", "BaseRemoteConfigProvider");
    return scene;
  }

  // Writes `scene` as build index 0 of the test content root, with an empty level at index 1.
  void PrepareContent(const json& scene) {
    WriteFile("scenes/startup.json", scene.dump(2));
    WriteFile("scenes/level1.json", R"({"name": "Level1", "objects": []})");
    WriteFile("build.json", R"({"scenes": ["scenes/startup.json", "scenes/level1.json"]})");
    engine::Content::set_root(contentRoot);
    engine::Content::ClearCache();
    engine::Content::InstallSceneLoader();
  }
  // Opens `scene` the way the runner does.
  void Launch(const json& scene) {
    PrepareContent(scene);
    Vantor::OnApplicationLoad();
    world().OpenScene(0);
    world().RaiseResumeAfterNextFrame();
  }
  void LaunchStartup() { Launch(StartupScene()); }

  // Ends this run as the runner does and starts a fresh process-like world on the same data
  // directory and device profile; `launchAt` moves the calendar clock between the two runs.
  void Relaunch(const json& scene, platform::DeviceProfile profile = {}, std::optional<int64_t> launchAt = {}) {
    world().RaiseQuit();
    if (launchAt) utcNow = *launchAt;
    engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
    Vantor::SystemClock::Override([this] { return utcNow; }, "UTC");
    log->Clear();
    Install(std::move(profile));
    Launch(scene);
  }

  bool InLevel() { return engine::SceneManager::GetActiveScene().buildIndex == 1; }
  // Frames until the level scene is active; the number of frames it took, or -1.
  int RunUntilLevel(int maxFrames = 1200) {
    for (int f = 1; f <= maxFrames; ++f) {
      world().Frame();
      if (InLevel()) return f;
    }
    return -1;
  }

  // Names of the events a stand-in received, in order ("LogEvent(name, {...})" gives "name").
  static std::vector<std::string> EventNames(const platform::CallLog& calls, const std::string& call) {
    std::vector<std::string> names;
    for (const std::string& entry : calls.entries()) {
      if (entry.rfind(call + "(", 0) != 0) continue;
      std::string rest = entry.substr(call.size() + 1);
      names.push_back(rest.substr(0, std::min(rest.find(','), rest.find(')'))));
    }
    return names;
  }
  std::vector<std::string> BackendEvents() { return EventNames(device().backendAnalytics().calls(), "LogEvent"); }
  std::vector<std::string> EngineEvents() { return EventNames(device().engineAnalytics().calls(), "CustomEvent"); }
  // The whole recorded call whose text starts with `prefix`; empty when none.
  static std::string FindCall(const platform::CallLog& calls, const std::string& prefix) {
    for (const std::string& entry : calls.entries())
      if (entry.rfind(prefix, 0) == 0) return entry;
    return {};
  }

  std::vector<std::string> Messages(engine::LogType type) const {
    std::vector<std::string> out;
    for (const auto& e : log->entries())
      if (e.type == type) out.push_back(e.message);
    return out;
  }

  void WriteFile(const std::string& relative, const std::string& text) {
    std::ofstream(contentRoot + "/" + relative) << text;
  }

  int64_t utcNow = Ticks(2024, 3, 9, 17, 5, 0);
  std::string contentRoot;
};

}  // namespace services_test
