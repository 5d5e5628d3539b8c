// The analytics transport: delivery, buffering and its order, payload texts, the attribution
// client and the consent switches.
#include "services/analytics/analytics_provider.h"
#include "services_fixture.h"

using namespace services_test;
using Vantor::AnalyticsProvider;
using Vantor::EventPayload;
using Vantor::EventValue;
using Vantor::ServiceProvider;

namespace {

// Fixture for the analytics transport. Tests act through the provider and then compare the call
// texts that the device's services recorded, not the provider's inner state. Start-up sends events
// of its own, so a test either cuts them off with After, looks at the last entries, or takes a
// count beforehand.
class AnalyticsTest : public ServicesTest {
 protected:
  // A started game on the given device; the analytics provider of its locator.
  AnalyticsProvider& Started(platform::DeviceProfile profile = {}) {
    // The profile is installed before the launch, so start-up itself already runs against that
    // device.
    Install(std::move(profile));
    LaunchStartup();
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a reference.
    EXPECT_GT(RunUntilLevel(), 0);
    world().Frame();
    return *ServiceProvider::Analytics();
  }
  std::vector<std::string> AttributionCalls() { return device().attribution().calls().entries(); }
  // The events after the ones start-up sent.
  std::vector<std::string> After(const std::vector<std::string>& events, const std::string& last) {
    // The cut falls after the first entry equal to last: {"loading_finished", "SkiplevelRV"} gives
    // {"SkiplevelRV"}. Without such an entry the whole list comes back, so a missing marker shows
    // up as extra events in the comparison.
    auto at = std::find(events.begin(), events.end(), last);
    return at == events.end() ? events : std::vector<std::string>(at + 1, events.end());
  }
};

TEST_F(AnalyticsTest, BlanksAreRemovedForTheAnalyticsServicesButKeptForAttributionAndTheLog) {
  AnalyticsProvider& analytics = Started();
  log->Clear();
  analytics.SendEventToTenjin("Skip level RV");
  analytics.SendEvent("Skip level RV", "level", EventValue(int64_t(3)));
  // Two calls were made but one event arrives in each service, so SendEventToTenjin reaches
  // neither of them.
  EXPECT_EQ(After(BackendEvents(), "loading_finished"), std::vector<std::string>{"SkiplevelRV"});
  EXPECT_EQ(After(EngineEvents(), "loading_finished"), std::vector<std::string>{"SkiplevelRV"});
  // The attribution text is still the last call although SendEvent ran after it, so SendEvent adds
  // nothing to the attribution client's calls.
  EXPECT_EQ(AttributionCalls().back(), "client 1: SendEvent(Skip level RV)");
  EXPECT_TRUE(log->Contains("<color=red> TENJIN : Skip level RV </color>"));
  // The key-value form removes the blanks before its log line; SendEvent itself keeps them.
  analytics.SendEvent("Level up");
  EXPECT_EQ(log->entries().back().message, "AnalyticsProvider: SendEvent \"Level up\"");
  EXPECT_EQ(BackendEvents().back(), "Levelup");
}

TEST_F(AnalyticsTest, PayloadValuesReachTheBackendAsTextsAndTheEngineServiceTyped) {
  AnalyticsProvider& analytics = Started();
  log->Clear();
  // The four values cover the kinds a payload holds: truth value, integer, float and text. 1.5 has
  // an exact binary form, so its printed text does not depend on rounding.
  analytics.SendEvent(
      "e", EventPayload{{"win", true}, {"level", int64_t(12)}, {"time", 1.5f}, {"name", std::string("a b")}});
  // The backend gets quoted texts, with true written as "True". The blank in the value "a b"
  // stays, since blanks are taken out of event names and not out of payload values. The entries
  // keep the order in which they were given.
  EXPECT_EQ(device().backendAnalytics().calls().entries().back(),
            "LogEvent(e, {\"win\":\"True\",\"level\":\"12\",\"time\":\"1.5\",\"name\":\"a b\"})");
  EXPECT_EQ(device().engineAnalytics().calls().entries().back(),
            "CustomEvent(e, {\"win\":true,\"level\":12,\"time\":1.5,\"name\":\"a b\"})");
  // The log puts one bracketed line per payload entry under the event name and ends the last one
  // with a line break too.
  EXPECT_EQ(log->entries().back().message,
            "AnalyticsProvider: SendEvent \"e\"\n[win : True]\n[level : 12]\n[time : 1.5]\n[name : a b]\n");
}

TEST_F(AnalyticsTest, TheKeyValueFormWithoutKeyOrValueSendsNoPayload) {
  AnalyticsProvider& analytics = Started();
  // An empty key drops the payload even though a value is given, and a missing value drops it even
  // though a key is given. False still counts as a value, so the third call keeps its payload.
  analytics.SendEvent("a", "", EventValue(int64_t(1)));
  analytics.SendEvent("b", "key", std::nullopt);
  analytics.SendEvent("c", "key", EventValue(false));
  auto calls = device().backendAnalytics().calls().entries();
  EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
            (std::vector<std::string>{"LogEvent(a)", "LogEvent(b)", "LogEvent(c, {\"key\":\"False\"})"}));
}

TEST_F(AnalyticsTest, OfflineEventsComeBackNewestFirstAndReachALateBackendOldestFirst) {
  platform::DeviceProfile profile;
  profile.network.reachability = platform::Reachability::NotReachable;
  // The long check keeps the backend unready through the offline part. 7 + 3 seconds pass before
  // its list is first read, and 55 more bring the clock to 65, past the 60 of the check.
  profile.backend.checkSeconds = 60;
  Install(profile);
  LaunchStartup();
  world().RunSeconds(7);  // start-up still waits for the backend; analytics is initialised
  ASSERT_FALSE(Vantor::InternetChecker::InternetAvailable());
  AnalyticsProvider& analytics = *ServiceProvider::Analytics();
  // Start-up's events may already have reached the engine service, so the flush is looked for from
  // this position on.
  const size_t engineBefore = EngineEvents().size();
  for (const char* name : {"A", "B", "C"}) analytics.SendEvent(name);
  EXPECT_EQ(EngineEvents().size(), engineBefore);  // offline: nothing delivered

  device().network().SetReachability(platform::Reachability::ViaLocalNetwork);
  world().RunSeconds(3);
  ASSERT_TRUE(Vantor::InternetChecker::InternetAvailable());
  auto engine = EngineEvents();
  // Three entries are compared from the earlier count on. Later ones are left out because start-up
  // is still running and may send more.
  EXPECT_EQ(std::vector<std::string>(engine.begin() + long(engineBefore), engine.begin() + long(engineBefore) + 3),
            (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_TRUE(BackendEvents().empty());

  world().RunSeconds(55);
  // Events held for the backend are reversed twice. The offline buffer gives them up as C, B, A,
  // and the backend's own buffer then empties from its newest end, which puts A first and
  // loading_started, which went in before them, last.
  auto backend = BackendEvents();
  auto a = std::find(backend.begin(), backend.end(), "A");
  ASSERT_LE(a + 4, backend.end());
  // The oldest, sent before the device went offline, waited longest.
  EXPECT_EQ(std::vector<std::string>(a, a + 4), (std::vector<std::string>{"A", "B", "C", "loading_started"}));
}

// From outside: a profile timeline takes a started game offline and back, and the events output
// shows the connectivity changes and the buffered events flushed newest first to both services.
TEST_F(AnalyticsTest, AProfileTimelineOfflineAndBackShowsTheFlushInTheEventsOutput) {
  Install(platform::ParseDeviceProfile(
      R"({"timeline": [{"at": 20, "network": "none"}, {"at": 30, "network": "carrier"}]})", "p.json"));
  const std::string eventsOut = dataDir + "/events.jsonl";
  // The output is opened before the launch so that it covers the whole run. The loop further down
  // then has to filter out what start-up wrote.
  ASSERT_TRUE(device().events().Open(eventsOut));
  LaunchStartup();
  // 25 seconds lie between the timeline's entries at 20 and 30, which leaves the watcher 5 seconds
  // to notice the loss. The 10 seconds after the events pass the second entry by 5 as well.
  world().RunSeconds(25);
  ASSERT_FALSE(Vantor::InternetChecker::InternetAvailable());
  // One-letter names let the loop below tell these events from start-up's longer ones.
  for (const char* name : {"A", "B", "C"}) ServiceProvider::Analytics()->SendEvent(name);
  world().RunSeconds(10);
  ASSERT_TRUE(Vantor::InternetChecker::InternetAvailable());
  // The file is closed before it is read back, so that the last records are in it.
  device().events().Close();

  std::vector<std::string> lines;
  std::ifstream in(eventsOut);
  for (std::string line; std::getline(in, line);) {
    const json record = json::parse(line);
    const std::string kind = record["kind"];
    if (kind == "consent" || kind == "user_property") continue;
    if (kind == "event" && record["name"].get<std::string>().size() > 1) continue;  // start-up's own
    // Records become short texts, such as "backend_analytics C" for an event. Other kinds also
    // show their parameters, because the direction of a connectivity change is found there and not
    // in the name.
    std::string text = record["service"].get<std::string>() + " " + record["name"].get<std::string>();
    if (kind != "event") text += " " + record["params"].dump();
    lines.push_back(text);
  }
  // The watcher's change is recorded before the flush it sets off. The backend is ready here, so
  // each buffered event goes to both services before the next one is taken.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "device change {\"change\":\"network none\"}",
                       "connectivity internet_available {\"value\":false}",
                       "device change {\"change\":\"network carrier\"}",
                       "connectivity internet_available {\"value\":true}",
                       "backend_analytics C",
                       "engine_analytics C",
                       "backend_analytics B",
                       "engine_analytics B",
                       "backend_analytics A",
                       "engine_analytics A",
                   }));
}

TEST_F(AnalyticsTest, OnlineWithTheBackendNotReadyTheEngineServiceHasItAtOnce) {
  platform::DeviceProfile profile;
  profile.backend.checkSeconds = 1;
  Install(profile);
  LaunchStartup();
  // Sent while the one-second check is still running: the engine service gets it directly, and the
  // backend's copy is held back.
  ServiceProvider::Analytics()->SendEvent("early");
  EXPECT_EQ(EngineEvents().back(), "early");
  EXPECT_TRUE(BackendEvents().empty());
  world().RunSeconds(1.1);
  // The backend's buffer empties newest first here too, so early comes out ahead of the older
  // loading_started.
  EXPECT_EQ(BackendEvents(), (std::vector<std::string>{"early", "loading_started"}));
}

// A backend that never becomes ready, or a device that stays offline, holds at most a bounded
// number of events; the newest are kept.
TEST_F(AnalyticsTest, BuffersDropTheOldestOnceFull) {
  platform::DeviceProfile profile;
  // With this status the backend does not become ready, so its buffer keeps filling and is not
  // flushed during the test.
  profile.backend.dependencyStatus = platform::DependencyStatus::UnavailableMissing;
  AnalyticsProvider& analytics = Started(profile);
  const size_t limit = AnalyticsProvider::kMaxPendingEvents;
  // Five more than fit, on top of what start-up left in the buffer, so at least five events have
  // to go.
  for (size_t i = 0; i < limit + 5; ++i) analytics.SendEvent("e" + std::to_string(i));
  EXPECT_EQ(analytics.PendingBackendEvents(), limit);
  // The warning is logged once, not once per dropped event.
  const auto warnings = Messages(engine::LogType::Warning);
  EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                          [](const std::string& w) { return w.find("the backend buffer is full") != w.npos; }),
            1);

  device().network().SetReachability(platform::Reachability::NotReachable);
  world().RunSeconds(3);
  ASSERT_FALSE(Vantor::InternetChecker::InternetAvailable());
  // Two more than fit: off0 and off1 are pushed out, which leaves off2 up to off(limit + 1),
  // exactly limit events. Flushed newest first, off(limit + 1) lands at index before and off2 at
  // before + limit - 1.
  for (size_t i = 0; i < limit + 2; ++i) analytics.SendEvent("off" + std::to_string(i));
  const size_t before = EngineEvents().size();
  device().network().SetReachability(platform::Reachability::ViaLocalNetwork);
  world().RunSeconds(3);
  const auto engine = EngineEvents();
  ASSERT_GE(engine.size(), before + limit);
  EXPECT_EQ(engine[before], "off" + std::to_string(limit + 1));  // newest first
  EXPECT_EQ(engine[before + limit - 1], "off2");                 // off0 and off1 made room
  // The flush also passes these events on to the backend's buffer, which was already full and
  // stays at its limit.
  EXPECT_EQ(analytics.PendingBackendEvents(), limit);
}

TEST_F(AnalyticsTest, TheAttributionClientConnectsOnceAndOnlyAfterItsFirstInitialisation) {
  AnalyticsProvider& analytics = Started();
  // Start-up initialised it while online: one client, connected, no consent calls (consent rules
  // do not apply).
  EXPECT_EQ(AttributionCalls(), (std::vector<std::string>{"GetInstance(client 1)", "client 1: Connect()"}));
  world().RaisePause(true);
  world().RaisePause(false);  // resume with a client already connected
  EXPECT_EQ(AttributionCalls().size(), 2u);
  // The opt-out adds two calls, from 2 to 4, and the later of them is another Connect().
  analytics.OptOutTenjin();
  EXPECT_EQ(AttributionCalls().back(), "client 1: Connect()");
  EXPECT_EQ(AttributionCalls().size(), 4u);
}

TEST_F(AnalyticsTest, AttributionSetUpWaitsForInitializeTenjin) {
  // The component is created without the start-up scene, so nothing but this test can call
  // InitializeTenjin.
  auto& analytics = engine::GameObject::Create("Analytics").AddComponent<AnalyticsProvider>();
  // Consent calls, the first frame and a resume all come before the set-up and leave no trace.
  // They are not replayed later either: the set-up records just the instance and its connection.
  analytics.OptOutTenjin();
  analytics.OptInTenjin();
  world().Frame();
  world().RaisePause(false);
  EXPECT_TRUE(AttributionCalls().empty());
  analytics.InitializeTenjin();
  EXPECT_EQ(AttributionCalls(), (std::vector<std::string>{"GetInstance(client 1)", "client 1: Connect()"}));
}

TEST_F(AnalyticsTest, ConsentSwitchesSetBothServices) {
  // A static call, made here before a provider component exists.
  AnalyticsProvider::DisableEngineAnalyticsOnStartup();
  const auto& off = device().engineAnalytics().switches();
  EXPECT_FALSE(off.enabled || off.deviceStatsEnabled || off.initializeOnStartup || off.performanceReportingEnabled);
  // This switch runs opposite to the other four: it is on while tracking is refused.
  EXPECT_TRUE(off.limitUserTracking);
  EXPECT_TRUE(device().backendAnalytics().collectionEnabled());  // the engine half only

  auto& analytics = engine::GameObject::Create("Analytics").AddComponent<AnalyticsProvider>();
  analytics.OptInAnalytics();
  const auto& on = device().engineAnalytics().switches();
  EXPECT_TRUE(on.enabled && on.deviceStatsEnabled && on.initializeOnStartup && on.performanceReportingEnabled);
  EXPECT_FALSE(on.limitUserTracking);
  EXPECT_EQ(device().engineAnalytics().calls().entries().back(), "ResumeInitialization()");
  // Unlike the static call at the top, the opt-out of the component turns off the backend's
  // collection as well.
  analytics.OptOutAnalytics();
  EXPECT_FALSE(device().backendAnalytics().collectionEnabled());
  EXPECT_FALSE(device().engineAnalytics().switches().enabled);
}

TEST_F(AnalyticsTest, StartUpOptsInBothServices) {
  Started();
  EXPECT_TRUE(device().engineAnalytics().switches().enabled);
  EXPECT_TRUE(device().backendAnalytics().collectionEnabled());
}

TEST_F(AnalyticsTest, AReleaseBuildLogsNothingFromSendEvent) {
  AnalyticsProvider& analytics = Started();
  // Switched off after start-up, so that the change bears on the one event below. Delivery must
  // not depend on it: the event still reaches the backend.
  engine::Debug::SetDebugBuild(false);
  log->Clear();
  analytics.SendEvent("quiet", EventPayload{{"a", int64_t(1)}});
  EXPECT_TRUE(log->entries().empty());
  EXPECT_EQ(BackendEvents().back(), "quiet");
}

TEST_F(AnalyticsTest, TheAttributionKeyComesFromTheDeploymentAndIsNeverShown) {
  platform::DeploymentSettings deployment;
  deployment.attributionApiKey = platform::Secret("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  Install({});
  // The deployment has to be in place before the launch, because start-up creates the attribution
  // client. Started leaves no gap between the two, so this test goes through the steps by hand.
  device().SetDeployment(deployment);
  LaunchStartup();
  ASSERT_GT(RunUntilLevel(), 0);
  ServiceProvider::Analytics()->SendEventToTenjin("x");
  // Searching for the first ten characters also catches a key that was logged in shortened form.
  // The log is not cleared, so start-up's own messages are covered.
  for (const auto& e : log->entries()) EXPECT_EQ(e.message.find("ABCDEFGHIJ"), std::string::npos) << e.message;
  EXPECT_EQ(device().attribution().clientCount(), 1u);
  EXPECT_FALSE(log->Contains("client created without an API key"));
}

}  // namespace
