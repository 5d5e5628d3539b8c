// Set-up of the ads tests: the services started from the shipped start-up scene (backend ready at
// once, remote parameters as the test says, no level loaded at the end) on a quick ad network, and
// frame stepping that waits for the network's threads to deliver what each frame released.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "services/ads/admob_manager.h"
#include "services/ads/ads_provider_admob.h"
#include "services/internet_checker.h"
#include "services_fixture.h"

namespace services_test {

// Defaults plus the values a test sets; registered in ads_provider_test.cpp.
class TestRemoteConfig final : public Vantor::BaseRemoteConfigProvider {
 public:
  static inline std::map<std::string, std::string, std::less<>> values;
  std::string GetParameter(std::string_view key) override {
    if (auto it = values.find(key); it != values.end()) return it->second;
    return BaseRemoteConfigProvider::GetParameter(key);
  }
};

class AdsTest : public ServicesTest {
 protected:
  using Values = std::map<std::string, std::string, std::less<>>;

  static platform::DeviceProfile QuickAds() {
    platform::DeviceProfile p;
    p.ads.initSeconds = 0.05;
    p.ads.interstitial.loadSeconds = p.ads.rewarded.loadSeconds = p.ads.banner.loadSeconds = 0.1;
    p.ads.interstitial.showSeconds = p.ads.rewarded.showSeconds = 1;
    return p;
  }

  void TearDown() override {
    TestRemoteConfig::values.clear();
    ServicesTest::TearDown();
  }

  // Ends this run as the runner does and starts a fresh process-like world, for tables of cases.
  void Restart() {
    world().RaiseQuit();
    engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
    log->Clear();
    interClosed = 0;
  }

  // Runs start-up until the ads provider is initialised.
  void Start(Values remote = {}, platform::DeviceProfile profile = QuickAds(), bool bannerDisabled = false) {
    TestRemoteConfig::values = std::move(remote);
    Install(std::move(profile));
    json scene = StartupScene();
    ReplaceType(scene, "FirebaseInitializer", "BaseFirebaseInitializer");
    ReplaceType(scene, "RemoteConfigProvider", "TestRemoteConfig");
    ServiceComponent(scene, "ServiceProvider")["_utilizePreloaderScene"] = false;
    ServiceComponent(scene, "AdsProviderAdmob")["_settings"] = {{"_bannerDisabled", bannerDisabled}};
    Launch(scene);
    ASSERT_NE(Vantor::ServiceProvider::Ads(), nullptr) << "start-up did not run: " << LogText();
    ASSERT_TRUE(RunUntil([&] { return ads().IsInitialized(); }));
    ads().InterClosed.Add([this] { ++interClosed; });
  }

  Vantor::AdsProvider& ads() { return *Vantor::ServiceProvider::Ads(); }
  platform::AdNetwork& network() { return device().adNetwork(); }

  // One frame, then everything it released has reached the provider's queue.
  void Step() {
    world().Frame();
    network().WaitUntilDelivered();
  }
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 20000) {
    for (int f = 0; f < maxFrames; ++f) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  void RunFrames(int frames) {
    for (int f = 0; f < frames; ++f) Step();
  }
  void RunGameSeconds(double seconds) {
    const double end = engine::Time::timeAsDouble() + seconds;
    RunUntil([&] { return engine::Time::timeAsDouble() + 1e-9 >= end; });
  }

  void GoOffline() {
    device().network().SetReachability(platform::Reachability::NotReachable);
    ASSERT_TRUE(RunUntil([] { return !Vantor::InternetChecker::InternetAvailable(); }));
  }
  void GoOnline() {
    device().network().SetReachability(platform::Reachability::ViaLocalNetwork);
    ASSERT_TRUE(RunUntil([] { return Vantor::InternetChecker::InternetAvailable(); }));
  }

  // How many calls the ad network received that start with `prefix`, such as "CreateRewarded(".
  int NetworkCalls(const std::string& prefix) {
    int n = 0;
    for (const std::string& call : network().calls().entries()) n += call.rfind(prefix, 0) == 0;
    return n;
  }
  // Backend analytics calls for one event name, as recorded ("LogEvent(name, {...})").
  std::vector<std::string> BackendCalls(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& call : device().backendAnalytics().calls().entries())
      if (call == "LogEvent(" + name + ")" || call.rfind("LogEvent(" + name + ", ", 0) == 0) out.push_back(call);
    return out;
  }
  size_t LogIndex(const std::string& text) {
    auto entries = log->entries();
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].message.find(text) != std::string::npos) return i;
    return std::string::npos;
  }

  int CountLogs(const std::function<bool(const std::string&)>& match) const {
    int n = 0;
    for (const auto& e : log->entries()) n += match(e.message);
    return n;
  }
  std::string LogText() const {
    std::string text;
    for (const auto& e : log->entries()) text += e.message + "\n";
    return text;
  }

  int interClosed = 0;
};

}  // namespace services_test
