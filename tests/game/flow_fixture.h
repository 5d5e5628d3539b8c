// Set-up shared by the level-flow tests: the engine fixture plus the services, started from a
// small start-up scene whose ads provider plays rewarded videos as the test says, and a build
// list of empty scenes for the flow's scene requests. Events are read back from the events
// output in the order they reached the services.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/content.h"
#include "engine/core/prefs.h"
#include "fixture.h"
#include "services/ads/ads_provider.h"
#include "services/service_provider.h"
#include "services/services_setup.h"

namespace hushwing::flow_test {

// Rewarded videos are watched (or not) as `watch` says; interstitials are counted, never shown.
class ScriptedAds : public Vantor::AdsProvider {
 public:
  static inline bool watch = true;
  static inline bool holdCompletion = false;  // keep the completion for the test to run later
  static inline std::function<void(bool)> held;
  static inline std::vector<std::string> placements;
  static inline int interRequests = 0;

  // A full-screen ad opening and closing, as the network reports them.
  using Vantor::AdsProvider::OnAdsClosed;
  using Vantor::AdsProvider::OnAdsOpened;

  bool ShowInter() override {
    ++interRequests;
    return false;
  }
  void ShowRV(std::string placement, std::function<void(bool)> onClosed, std::optional<std::string>,
              std::optional<int>) override {
    placements.push_back(placement);
    if (holdCompletion)
      held = std::move(onClosed);
    else
      onClosed(watch);
  }
  static void Clear() {
    watch = true;
    holdCompletion = false;
    held = nullptr;
    placements.clear();
    interRequests = 0;
  }
};

// Remote parameters as the test sets them, the built-in defaults otherwise.
class ScriptedRemoteConfig : public Vantor::BaseRemoteConfigProvider {
 public:
  static inline std::map<std::string, std::string, std::less<>> values;
  std::string GetParameter(std::string_view key) override {
    if (auto it = values.find(key); it != values.end()) return it->second;
    return BaseRemoteConfigProvider::GetParameter(key);
  }
};

class FlowTest : public hushwing::testing::WorldTest {
 protected:
  static constexpr int kScenes = 6;  // 0: start-up, 1..5: empty levels

  void SetUp() override {
    WorldTest::SetUp();
    ScriptedAds::Clear();
    ScriptedRemoteConfig::values.clear();
    contentRoot = dataDir + "/content";
    std::filesystem::create_directories(contentRoot + "/scenes");
    nlohmann::json build = {{"scenes", {"scenes/startup.json"}}};
    for (int i = 1; i < kScenes; ++i) {
      WriteFile("scenes/empty" + std::to_string(i) + ".json", R"({"objects": []})");
      build["scenes"].push_back("scenes/empty" + std::to_string(i) + ".json");
    }
    WriteFile("scenes/startup.json", StartupScene().dump());
    WriteFile("build.json", build.dump());
    engine::Content::set_root(contentRoot);
    engine::Content::ClearCache();
    engine::Content::InstallSceneLoader();
    eventsPath = dataDir + "/events.jsonl";
    platform::Device::Current().events().Open(eventsPath);
    Vantor::OnApplicationLoad();
    world().OpenScene(0);
    world().RunFrames(3);
    world().OpenScene(1);
  }

  // The shipped build list, scenes and prefabs in place of the empty levels; start-up stays the
  // fixture's own.
  void UseShippedContent() {
    namespace fs = std::filesystem;
    const fs::path shipped(HUSHWING_CONTENT_DIR);
    for (const char* dir : {"scenes", "prefabs"})
      fs::copy(shipped / dir, fs::path(contentRoot) / dir,
               fs::copy_options::recursive | fs::copy_options::skip_existing);
    fs::copy_file(shipped / "build.json", fs::path(contentRoot) / "build.json", fs::copy_options::overwrite_existing);
    engine::Content::ClearCache();
    engine::Content::InstallSceneLoader();
  }
  int IndexOf(std::string_view scene) const { return engine::World::Get().BuildIndexOf(scene); }
  // Opens a scene of the build list by name and lets it start.
  void Open(std::string_view scene) {
    world().OpenScene(IndexOf(scene));
    world().RunFrames(2);
  }
  // Sets the hero down on an object of the open scene, then lets half a second play.
  void HeroTo(std::string_view object) {
    engine::GameObject* hero = world().FindWithTag("Player");
    ASSERT_NE(hero, nullptr);
    engine::GameObject* target = world().FindGameObject(object);
    ASSERT_NE(target, nullptr) << object;
    hero->transform().set_position(target->transform().position());
    world().RunSeconds(0.5);
  }

  void TearDown() override {
    ScriptedAds::Clear();
    ScriptedRemoteConfig::values.clear();
    engine::Content::set_root(HUSHWING_CONTENT_DIR);
    engine::Content::ClearCache();
    WorldTest::TearDown();
  }

  static nlohmann::json StartupScene() {
    return nlohmann::json::parse(R"({"objects": [{"name": "Services", "components": [
      {"type": "InternetChecker"}, {"type": "BaseFirebaseInitializer"}, {"type": "AnalyticsProvider"},
      {"type": "ScriptedRemoteConfig"}, {"type": "GameServicesProvider"}, {"type": "DateTimeModule"},
      {"type": "ScriptedAds"},
      {"type": "ServiceProvider", "_dontDestroyOnLoad": true, "_utilizePreloaderScene": false,
       "_firebaseInitializer": "Services#BaseFirebaseInitializer", "_analytics": "Services#AnalyticsProvider",
       "_remoteConfig": "Services#ScriptedRemoteConfig", "_gameServices": "Services#GameServicesProvider",
       "_dateTimeModule": "Services#DateTimeModule", "_ads": "Services#ScriptedAds", "_admobPrvider": "Services#ScriptedAds"}]}]})");
  }

  // "attribution:name" and "backend:name" or "backend:name{"k":"v"}", in the order delivered;
  // events sent before `since` (a count from an earlier call) are left out.
  std::vector<std::string> Events(size_t since = 0) const {
    std::vector<std::string> out;
    std::ifstream in(eventsPath);
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      std::string service = j["service"];
      if (service == "engine_analytics") continue;
      std::string text = (service == "attribution" ? "attribution:" : "backend:") + j["name"].get<std::string>();
      if (!j["params"].empty()) text += j["params"].dump();
      out.push_back(text);
    }
    return since < out.size() ? std::vector<std::string>(out.begin() + long(since), out.end())
                              : std::vector<std::string>{};
  }
  size_t EventCount() const { return Events().size(); }
  // The usual pair: attribution (name as given), then the provider without payload (blanks removed).
  static std::vector<std::string> Pair(const std::string& name) {
    std::string compact = name;
    std::erase(compact, ' ');
    return {"attribution:" + name, "backend:" + compact};
  }

  engine::GameObject& Make(const std::string& name) { return engine::GameObject::Create(name); }
  int Pref(const char* key, int fallback = 0) { return engine::PlayerPrefs::GetInt(key, fallback); }
  int ActiveIndex() { return engine::SceneManager::GetActiveScene().buildIndex; }

  void WriteFile(const std::string& relative, const std::string& text) {
    std::ofstream(contentRoot + "/" + relative) << text;
  }

  std::string contentRoot;
  std::string eventsPath;
};

}  // namespace hushwing::flow_test
