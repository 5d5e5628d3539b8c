/*
 * Checks the simulated backend: the dependency check, remote configuration and analytics.
 * Completions arrive through frames of a virtual clock, so a test starts a call, confirms that
 * nothing has happened yet, then runs frames until it is due. Remote values pass through two
 * stages, fetched and then activated, and a lookup gives the activated value first, then the
 * default, along with the source it came from. Analytics calls are checked twice, in the call log
 * and in the events file.
 */
#include "platform/backend.h"

#include "platform_fixture.h"

namespace platform_test {
namespace {

using platform::FetchFailureReason;
using platform::FetchOutcome;
using platform::FetchStatus;
using platform::ValueSource;

class BackendTest : public PlatformTest {
 protected:
  // Shared by all the configurations a test builds, so a change of reachability lasts until the
  // test changes it again.
  platform::Network network{platform::NetworkProfile{}, clock, 1};
};

// The 0.5 s delay is split into 0.4 s and 0.1 s, so the callback is seen to be absent just before
// it is due and to run once at its time.
TEST_F(BackendTest, DependencyCheckCompletesOnTheMainThreadAfterItsDelay) {
  platform::BackendApp app({platform::DependencyStatus::UnavailableUpdating, 0.5}, clock);
  std::vector<std::string> seen;
  app.CheckAndFixDependencies(
      [&](platform::DependencyStatus s) { seen.emplace_back(platform::DependencyStatusName(s)); });
  EXPECT_TRUE(seen.empty());  // never within the call
  Frame(0.4);
  EXPECT_TRUE(seen.empty());
  Frame(0.1);
  EXPECT_EQ(seen, std::vector<std::string>{"UnavailableUpdating"});
  EXPECT_EQ(app.calls().entries(), std::vector<std::string>{"CheckAndFixDependencies()"});
}

// The app goes out of scope with its check still pending. The frame afterwards would run the
// callback if it had not been dropped with its owner.
TEST_F(BackendTest, CompletionOfADestroyedStandInIsDropped) {
  bool called = false;
  {
    platform::BackendApp app({}, clock);
    app.CheckAndFixDependencies([&](platform::DependencyStatus) { called = true; });
  }
  Frame(10);
  EXPECT_FALSE(called);
}

TEST_F(BackendTest, FetchOutcomesComeFromTheProfile) {
  struct Case {
    FetchOutcome outcome;
    FetchFailureReason reason;
    bool reachable;
    // False only for Never: the callback does not run, and the status stays Pending however long
    // the test waits.
    bool completes;
    FetchStatus status;
    // Not always the configured reason: a success reports Invalid even when the profile names
    // Error, and being offline reports Error over the profile's Throttled.
    FetchFailureReason reported;
  };
  const Case cases[] = {
      {FetchOutcome::Success, FetchFailureReason::Error, true, true, FetchStatus::Success, FetchFailureReason::Invalid},
      {FetchOutcome::Failure, FetchFailureReason::Throttled, true, true, FetchStatus::Failure,
       FetchFailureReason::Throttled},
      {FetchOutcome::Failure, FetchFailureReason::Invalid, true, true, FetchStatus::Failure,
       FetchFailureReason::Invalid},
      {FetchOutcome::Pending, FetchFailureReason::Error, true, true, FetchStatus::Pending, FetchFailureReason::Invalid},
      {FetchOutcome::Success, FetchFailureReason::Throttled, false, true, FetchStatus::Failure,
       FetchFailureReason::Error},
      {FetchOutcome::Never, FetchFailureReason::Error, true, false, FetchStatus::Pending, FetchFailureReason::Invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "outcome " << int(c.outcome) << " reachable " << c.reachable);
    network.SetReachability(c.reachable ? platform::Reachability::ViaLocalNetwork
                                        : platform::Reachability::NotReachable);
    platform::RemoteConfig config({c.outcome, c.reason, 0.2, {{"interAndroid", "remote-unit"}}}, clock, network);
    int completions = 0;
    config.Fetch(0, [&] { ++completions; });
    // Half of the 0.2 s fetch time; the next frame completes it.
    Frame(0.1);
    EXPECT_EQ(completions, 0);
    Frame(0.1);
    // A long extra wait, which would reveal a second completion, or a late one in the Never case.
    Frame(100);
    EXPECT_EQ(completions, c.completes ? 1 : 0);
    EXPECT_EQ(config.info().lastFetchStatus, c.status);
    EXPECT_EQ(config.info().lastFetchFailureReason, c.reported);
  }
}

TEST_F(BackendTest, FetchedValuesApplyOnlyOnceActivationCompletes) {
  platform::RemoteConfig config(
      {FetchOutcome::Success, FetchFailureReason::Error, 0, {{"interAndroid", "remote-unit"}, {"empty", ""}}}, clock,
      network);
  config.SetDefaults({{"interAndroid", "default-unit"}, {"Cheat", "1"}});
  std::string seenInCompletion;
  bool changed = false;
  config.Fetch(0, [&] {
    config.Activate([&](bool c) { changed = c; });
    // Activation has been requested but is itself asynchronous, so the default is still what a
    // reader gets at this point.
    seenInCompletion = config.GetValue("interAndroid").text;
  });
  // The first frame runs the fetch completion, which requests activation; the second completes
  // that activation. One frame would not be enough.
  Frame();
  EXPECT_EQ(seenInCompletion, "default-unit");
  Frame();
  EXPECT_TRUE(changed);
  EXPECT_EQ(config.GetValue("interAndroid").text, "remote-unit");
  EXPECT_EQ(config.GetValue("interAndroid").source, ValueSource::Remote);
  // Not among the fetched values, so activation leaves its default in place.
  EXPECT_EQ(config.GetValue("Cheat").source, ValueSource::Default);
  EXPECT_EQ(config.GetValue("empty").text, "");
  // A remote value that is empty still counts as remote. Its text equals that of the unknown key
  // below, and only the source tells them apart.
  EXPECT_EQ(config.GetValue("empty").source, ValueSource::Remote);
  EXPECT_EQ(config.GetValue("unknown").source, ValueSource::Static);
  EXPECT_EQ(config.GetValue("unknown").text, "");

  // Nothing new to activate the second time.
  config.Activate([&](bool c) { changed = c; });
  Frame();
  EXPECT_FALSE(changed);
  // The log holds the number of defaults, not their contents.
  EXPECT_EQ(config.calls().entries()[0], "SetDefaults(2)");
  EXPECT_EQ(config.calls().entries()[1], "Fetch(0)");
}

// The next run starts with what the last one activated, as a device keeps it; a damaged file is
// set aside and the values start empty.
TEST_F(BackendTest, ActiveValuesAreKeptForTheNextRun) {
  const auto path = dir / "remote_config.json";
  {
    // The inner scope ends this configuration before the next one opens the same file, as a
    // restart would.
    platform::RemoteConfig config(
        {FetchOutcome::Success, FetchFailureReason::Error, 0, {{"InterstitialPattern", "2;0"}}}, clock, network);
    config.SetStoragePath(path);
    config.Fetch(0, [&] { config.Activate(); });
    Frame();
    Frame();
  }
  // The outcome Never and the empty value list leave the stored file as the only place the value
  // can come from.
  platform::RemoteConfig next({FetchOutcome::Never, FetchFailureReason::Error, 0, {}}, clock, network);
  next.SetStoragePath(path);
  EXPECT_EQ(next.GetValue("InterstitialPattern").text, "2;0");
  EXPECT_EQ(next.GetValue("InterstitialPattern").source, ValueSource::Remote);

  { std::ofstream(path) << "{ damaged"; }
  platform::RemoteConfig damaged({}, clock, network);
  damaged.SetStoragePath(path);
  EXPECT_EQ(damaged.GetValue("InterstitialPattern").source, ValueSource::Static);
  EXPECT_TRUE(log->Contains("is damaged"));
  // The damaged file is kept under a new name, so its content can still be looked at.
  EXPECT_TRUE(std::filesystem::exists(path.string() + ".corrupt-1"));
}

TEST_F(BackendTest, FailedFetchKeepsTheDefaults) {
  platform::RemoteConfig config({FetchOutcome::Failure, FetchFailureReason::Error, 0, {{"k", "remote"}}}, clock,
                                network);
  config.SetDefaults({{"k", "default"}});
  // Activates even though the fetch failed: the profile's "remote" value must not slip through,
  // because nothing was fetched.
  config.Fetch(0, [&] { config.Activate(); });
  Frame();
  Frame();
  EXPECT_EQ(config.GetValue("k").text, "default");
}

TEST_F(BackendTest, FetchWithinTheCacheLifetimeNeedsNoNetwork) {
  platform::RemoteConfig config({FetchOutcome::Success, FetchFailureReason::Error, 1.0, {}}, clock, network);
  config.Fetch(0, {});
  Frame(1);
  // An ASSERT, since the rest means nothing without a successful fetch to serve from the cache.
  ASSERT_EQ(config.info().lastFetchStatus, FetchStatus::Success);
  network.SetReachability(platform::Reachability::NotReachable);
  bool done = false;
  // The last success is well within 3600 s, so this completes as a success although the network is
  // now out of reach.
  config.Fetch(3600, [&] { done = true; });
  Frame();
  EXPECT_TRUE(done);
  EXPECT_EQ(config.info().lastFetchStatus, FetchStatus::Success);
  config.Fetch(0, {});  // a cache lifetime of zero always asks the server
  Frame(1);
  // The failed request replaces the earlier Success in the status.
  EXPECT_EQ(config.info().lastFetchStatus, FetchStatus::Failure);
}

TEST_F(BackendTest, AnalyticsRecordsCallsAndWritesEvents) {
  platform::EventsWriter events;
  ASSERT_TRUE(events.Open(dir / "events.jsonl"));
  platform::BackendAnalytics analytics(events);
  analytics.LogEvent("loading_started");
  analytics.LogEvent("remote_config_fetch_complete", {{"fetch_status", "Success"}, {"seconds", "0.2"}});
  analytics.SetUserProperty("custom_first_open_time", "1700000000");
  // Turning collection off is itself written to the file, which makes four lines for four calls.
  analytics.SetAnalyticsCollectionEnabled(false);
  EXPECT_FALSE(analytics.collectionEnabled());
  EXPECT_EQ(analytics.calls().entries(),
            (std::vector<std::string>{
                "LogEvent(loading_started)",
                R"(LogEvent(remote_config_fetch_complete, {"fetch_status":"Success","seconds":"0.2"}))",
                "SetUserProperty(custom_first_open_time, 1700000000)", "SetAnalyticsCollectionEnabled(False)"}));
  events.Close();
  std::istringstream lines(ReadText(dir / "events.jsonl"));
  // The ordered variant keeps keys in the order of the file, so the dump() comparisons below check
  // that order too.
  std::vector<nlohmann::ordered_json> written;
  for (std::string line; std::getline(lines, line);) written.push_back(nlohmann::ordered_json::parse(line));
  ASSERT_EQ(written.size(), 4u);
  const auto& a = written[0];
  const auto& b = written[1];
  EXPECT_EQ(a["service"], "backend_analytics");
  EXPECT_EQ(a["kind"], "event");
  // An event without parameters carries an empty object, not null.
  EXPECT_EQ(a["params"], nlohmann::ordered_json::object());
  EXPECT_EQ(b["params"].dump(), R"({"fetch_status":"Success","seconds":"0.2"})");
  // The user property and the collection switch are on the record too, each marked as such.
  EXPECT_EQ(written[2]["kind"], "user_property");
  EXPECT_EQ(written[2]["name"], "custom_first_open_time");
  // The property's value stays a quoted string although it looks like a number, while the switch
  // below is a real JSON boolean.
  EXPECT_EQ(written[2]["params"].dump(), R"({"value":"1700000000"})");
  EXPECT_EQ(written[3]["kind"], "consent");
  EXPECT_EQ(written[3]["params"].dump(), R"({"value":false})");
  EXPECT_TRUE(b["time"].is_number_float());
}

}  // namespace
}  // namespace platform_test
