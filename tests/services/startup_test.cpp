// Start-up through the shipped start-up scene: the locator, its sequence, the loading screen's
// unlock paths and the consent state.
#include <gmock/gmock.h>

#include "services_fixture.h"

using namespace services_test;
using Vantor::ServiceProvider;
using Vantor::StorageModule;

namespace {

// When LaunchStartup returns, the part of start-up that runs within Init is done and no frame has
// passed. Several tests check that state before they run the first frame, so moving a Frame call
// can change what they prove.
class StartupTest : public ServicesTest {};

TEST_F(StartupTest, FirstAndSecondLaunchReportTheExpectedEvents) {
  const std::string eventsOut = dataDir + "/events.jsonl";
  // Opened before the launch because loading_started is sent within Init and has to be the first
  // event in the file.
  ASSERT_TRUE(device().events().Open(eventsOut));
  LaunchStartup();
  ASSERT_GT(RunUntilLevel(), 0);
  // loading_finished may follow the level's activation, so a few more frames pass before the file
  // is read.
  world().RunFrames(2);
  // What a user sees with --events-out: one object a line, per service that took the event.
  std::ifstream lines(eventsOut);
  std::vector<std::string> written, records;
  for (std::string line; std::getline(lines, line);) {
    json event = json::parse(line);
    EXPECT_TRUE(event.contains("params") && event.contains("time") && event.contains("virtual_time")) << line;
    const std::string entry = event["service"].get<std::string>() + ":" + event["name"].get<std::string>();
    // Splits the stream in two: events go to written as "service:name", and other records keep
    // their kind in front, as in "consent engine_analytics:enabled".
    if (event["kind"] == "event")
      written.push_back(entry);
    else
      records.push_back(event["kind"].get<std::string>() + " " + entry);
  }
  // Beside the events: the first-open user property and the consent switches start-up turns on.
  EXPECT_THAT(records, testing::Contains("user_property backend_analytics:custom_first_open_time"));
  EXPECT_THAT(records, testing::Contains("consent backend_analytics:analytics_collection"));
  EXPECT_THAT(records, testing::Contains("consent engine_analytics:enabled"));
  EXPECT_EQ(written.front(), "engine_analytics:loading_started");
  EXPECT_EQ(written.back(), "engine_analytics:loading_finished");
  EXPECT_EQ(std::count(written.begin(), written.end(), "backend_analytics:first_open_for_ab"), 1);
  EXPECT_EQ(BackendEvents(),
            (std::vector<std::string>{"loading_started", "remote_config_fetch_complete",
                                      "remote_config_successful_fetch", "first_open_for_ab", "loading_finished"}));
  // The engine's analytics takes every event at once, the backend only once it is ready.
  EXPECT_EQ(EngineEvents(), BackendEvents());
  const int64_t firstOpen = StorageModule::GetValue<int64_t>("custom_first_open_time");
  // The stored value is in whole Unix seconds: the ticks since the Unix epoch divided by the ticks
  // in a second. The fixture's calendar clock stands still during a run, so an exact comparison
  // works.
  EXPECT_EQ(firstOpen, (utcNow - Vantor::UnixEpochTicks) / Vantor::TicksPerSecond);
  EXPECT_TRUE(device().backendAnalytics().calls().Contains("SetUserProperty(custom_first_open_time, " +
                                                           std::to_string(firstOpen) + ")"));
  EXPECT_TRUE(log->Contains(std::string(ServiceProvider::Ads()->typeName()) + " mediation init"));
  EXPECT_EQ(engine::Screen::sleepTimeout, engine::Screen::NeverSleep);

  // Moves the calendar on by a minute. If the second start stored the first-open time again, the
  // value would be 60 higher and the last check would fail.
  utcNow += 60 * Vantor::TicksPerSecond;
  Relaunch(StartupScene());
  ASSERT_GT(RunUntilLevel(), 0);
  world().RunFrames(2);
  // Relaunch installs a new device, so this list holds the second run alone. It lacks
  // first_open_for_ab, and no user property is sent again either.
  EXPECT_EQ(BackendEvents(), (std::vector<std::string>{"loading_started", "remote_config_fetch_complete",
                                                       "remote_config_successful_fetch", "loading_finished"}));
  EXPECT_EQ(FindCall(device().backendAnalytics().calls(), "SetUserProperty"), "");
  EXPECT_EQ(StorageModule::GetValue<int64_t>("custom_first_open_time"), firstOpen);
}

TEST_F(StartupTest, LoadingStartedPrecedesEveryServiceAndWaitsForTheBackend) {
  LaunchStartup();
  // Sent within Init, before the analytics provider was initialised: the engine's service has it,
  // the backend gets it once its check reports.
  EXPECT_EQ(EngineEvents(), std::vector<std::string>{"loading_started"});
  EXPECT_TRUE(BackendEvents().empty());
  EXPECT_EQ(log->entries().front().message, "AnalyticsProvider: SendEvent \"loading_started\"");
  // Long enough for the backend's check to report but shorter than the fetch, which takes about
  // 0.2 seconds, so the delayed event is still the only one.
  world().RunSeconds(0.1);
  EXPECT_EQ(BackendEvents(), std::vector<std::string>{"loading_started"});
}

TEST_F(StartupTest, ProvidersThatCompleteWithinInitUnlockDuringTheFirstStretch) {
  Launch(ImmediateStartupScene());
  // The whole sequence ran inside Init; the level load starts at the end of the first frame with
  // the services' share at 0.9 (0.7 + the backend's 0.2) and activation already unlocked.
  world().Frame();
  // The result is 0.405 + 0.05 = 0.455. The load's own share of 0.5 is still missing, because the
  // load has only just started.
  EXPECT_NEAR(ServiceProvider::Preloader()->Progress(), 0.9f * 0.45f + 0.05f, 1e-6);
  EXPECT_EQ(RunUntilLevel(), 2);
}

TEST_F(StartupTest, AllThreeEmptyAdUnitsBecomeThePublishedTestUnits) {
  LaunchStartup();
  ASSERT_GT(RunUntilLevel(), 0);
  const std::string inter = "ca-app-pub-3940256099942544/1033173712";
  const std::string rv = "ca-app-pub-3940256099942544/5224354917";
  const std::string banner = "ca-app-pub-3940256099942544/6300978111";
  auto warnings = Messages(engine::LogType::Warning);
  // The message puts no separator after a unit, so the next label follows directly, and the
  // expected text has to be joined in the same way.
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "inter " + inter + "rv " + rv + "banner " + banner),
            warnings.end());
  Vantor::AdsProvider* ads = ServiceProvider::Ads();
  EXPECT_EQ(ads->InterstitialUnitId(), inter);
  EXPECT_EQ(ads->RewardedUnitId(), rv);
  EXPECT_EQ(ads->BannerUnitId(), banner);
  EXPECT_TRUE(ads->PersonalizedAds());
}

TEST_F(StartupTest, ConfiguredAdUnitsAreUsedAsGiven) {
  platform::DeploymentSettings deployment;
  // Only the banner is left empty, and only the banner gets a test unit: the replacement is made
  // unit by unit, not for the set as a whole.
  deployment.android = {"inter-unit", "rv-unit", ""};
  device().SetDeployment(deployment);
  LaunchStartup();
  ASSERT_GT(RunUntilLevel(), 0);
  EXPECT_TRUE(log->Contains("inter inter-unitrv rv-unitbanner ca-app-pub-3940256099942544/6300978111"));
  EXPECT_EQ(ServiceProvider::Ads()->InterstitialUnitId(), "inter-unit");
}

TEST_F(StartupTest, AdsReturnsTheWiredProviderUntilTheAdStep) {
  json scene = StartupScene();
  // A second ads provider on its own object, wired in place of the usual one, so that the wired
  // component and the one on the Services object can be told apart by address.
  scene["objects"].push_back({{"name", "SceneAds"}, {"components", {{{"type", "AdsProvider"}}}}});
  ServiceComponent(scene, "ServiceProvider")["_ads"] = "SceneAds#AdsProvider";
  Launch(scene);
  Vantor::AdsProvider* wired = world().FindGameObject("SceneAds")->GetComponent<Vantor::AdsProvider>();
  EXPECT_EQ(ServiceProvider::Ads(), wired);  // start-up waits for the backend before the ad step
  world().RunSeconds(0.1);
  // After the ad step the accessor no longer returns the wired component but the one on the
  // Services object. Callers should therefore not keep the pointer from before that step.
  EXPECT_EQ(ServiceProvider::Ads(), world().FindGameObject("Services")->GetComponent<Vantor::AdsProvider>());
}

TEST_F(StartupTest, AFetchThatNeverReturnsOpensTheLevelAfterFiveRealSeconds) {
  platform::DeviceProfile profile;
  // With this outcome the fetch does not complete, so nothing but the time limit is left to unlock
  // the level.
  profile.remoteConfig.fetchOutcome = platform::FetchOutcome::Never;
  Install(profile);
  LaunchStartup();
  world().RunSeconds(4.9);
  EXPECT_FALSE(InLevel());
  // Real time, not game time: a frozen game clock does not hold the level back.
  engine::Time::set_timeScale(0.0f);
  // A tight bound: starting from 4.9 seconds, the level has to open within 30 frames while the
  // game clock stands still.
  ASSERT_GT(RunUntilLevel(30), 0);
  EXPECT_GE(engine::Time::realtimeSinceStartup(), 5.0f);
  // One more frame lets loading_finished go out. Its parameter is False because the level opened
  // on the time limit and not on a completed fetch.
  world().Frame();
  EXPECT_NE(FindCall(device().backendAnalytics().calls(), "LogEvent(loading_finished")
                .find("\"remote_config_fetch_completed\":\"False\""),
            std::string::npos);
  EXPECT_FALSE(ServiceProvider::RemoteConfig()->FetchCompleted());
}

TEST_F(StartupTest, ABackendThatFailsItsCheckStillReachesTheLevel) {
  platform::DeviceProfile profile;
  profile.backend.dependencyStatus = platform::DependencyStatus::UnavailableMissing;
  Install(profile);
  LaunchStartup();
  ASSERT_GT(RunUntilLevel(), 0);
  EXPECT_TRUE(log->Contains("Firebase Failed to initialize!"));
  // The failed check is logged once as an exception, and the sequence carries on to the level
  // instead of stopping there.
  EXPECT_EQ(log->Count(engine::LogType::Exception), 1u);
  EXPECT_TRUE(log->Contains("Could not resolve all Firebase dependencies: UnavailableMissing"));
  // Without its 0.2 the services' share ends at 0.7.
  EXPECT_NEAR(ServiceProvider::Preloader()->Progress(), 0.7f * 0.45f + 0.5f + 0.05f, 1e-5);
  // The backend is unusable: nothing reached it, and the first-open time waits for a run where it works.
  EXPECT_TRUE(BackendEvents().empty());
  EXPECT_FALSE(StorageModule::HasKey("custom_first_open_time"));
  // The engine's analytics does not depend on the backend's check, so its events arrive all the
  // same.
  EXPECT_FALSE(EngineEvents().empty());
}

TEST_F(StartupTest, UnwiredServiceIsNamedAndStartUpDoesNotRun) {
  json scene = StartupScene();
  ServiceComponent(scene, "ServiceProvider")["_remoteConfig"] = nullptr;
  Launch(scene);
  EXPECT_TRUE(log->Contains("ServiceProvider: _remoteConfig is missing in the start-up scene; start-up cannot run."));
  // Even loading_started, which is normally sent within Init, is missing after ten frames: one
  // unwired service stops the whole sequence, not just its own step.
  world().RunFrames(10);
  EXPECT_TRUE(EngineEvents().empty());
}

TEST_F(StartupTest, WithoutThePreloaderSceneTheLoadingScreenHidesAndNoLevelOpens) {
  json scene = StartupScene();
  ServiceComponent(scene, "ServiceProvider")["_utilizePreloaderScene"] = false;
  Launch(scene);
  // The lookup finds nothing because the screen is hidden, so a null result stands for an inactive
  // object here.
  EXPECT_FALSE(world().FindGameObject("Services/LoadingScreen"));
  // No backend check either: ready at once, so the sequence ran to its end within Init.
  EXPECT_TRUE(log->Contains("_ads.IsInitialized"));
  EXPECT_TRUE(device().backendApp().calls().entries().empty());
  // Six seconds go past the five-second limit that would otherwise open the level, so this also
  // shows that the limit has no effect without the preloader scene.
  world().RunSeconds(6);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex, 0);
}

TEST_F(StartupTest, LevelCheatStoresTheCheatLevelForTheNextStart) {
  LaunchStartup();
  ServiceProvider::Instance()->LevelCheat();
  // The fallback of 1 differs from the expected value, so a missing key would fail the check. As
  // 335 is above 100, the loading screen would reduce it to 35 at the next start.
  EXPECT_EQ(StorageModule::GetValue<int>("NewLevelId", 1), 335);
}

TEST_F(StartupTest, AccessorsAreNullWithoutALocatorAndSearchNothing) {
  EXPECT_EQ(ServiceProvider::Analytics(), nullptr);
  EXPECT_EQ(ServiceProvider::Ads(), nullptr);
  EXPECT_EQ(ServiceProvider::FirebaseInitializer(), nullptr);
  // The accessors give null without a message, unlike MonoSingleton's Instance, which logs when it
  // is asked for an instance that does not exist.
  EXPECT_TRUE(log->entries().empty());
}

// Consent.

TEST_F(StartupTest, ConsentOffRunsNoZoneCheckAndGrantsEverything) {
  LaunchStartup();
  world().RunFrames(3);
  ServiceProvider* locator = ServiceProvider::Instance();
  // False here means that no check was started, not that one is still running. The consent getters
  // do not wait for it and answer true.
  EXPECT_FALSE(locator->GdprRequestCompleted());
  EXPECT_FALSE(ServiceProvider::GdprApplicable());
  EXPECT_TRUE(ServiceProvider::GdprTenjinConsentGranted() && ServiceProvider::GdprAnalyticsConsentGranted() &&
              ServiceProvider::GdprPersonalizedAdsConsentGranted());
  EXPECT_FALSE(locator->NeedShowGdprConsentDialogOnStartup());
}

TEST_F(StartupTest, ConsentOnCompletesTheZoneCheckOneFrameLaterAndNotifiesOnce) {
  json scene = StartupScene();
  // Turns consent on and forces the window, so the dialog is wanted even before the zone check has
  // completed.
  ServiceComponent(scene, "AnalyticsProvider")["_settings"] = {{"_gdprConsentEnabled", true},
                                                               {"_forceShowGdprWindow", true}};
  Launch(scene);
  ServiceProvider* locator = ServiceProvider::Instance();
  int early = 0, late = 0;
  locator->GdprRequestCompletedEvent.Add([&] { ++early; });
  EXPECT_FALSE(locator->GdprRequestCompleted());
  EXPECT_TRUE(locator->NeedShowGdprConsentDialogOnStartup());
  world().Frame();
  EXPECT_TRUE(locator->GdprRequestCompleted());
  // The event is not replayed for a handler added after completion. Code that may subscribe late
  // has to read GdprRequestCompleted first.
  locator->GdprRequestCompletedEvent.Add([&] { ++late; });
  world().RunFrames(5);
  EXPECT_EQ(early, 1);
  EXPECT_EQ(late, 0);
}

}  // namespace
