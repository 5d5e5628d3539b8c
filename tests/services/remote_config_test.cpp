// Remote parameters: the defaults table, the backend-bound provider's fetch report and lookups,
// and the diagnostic dump.
#include <climits>

#include "services/remote_config/remote_config_provider.h"
#include "services/remote_config/remote_configs_sample.h"
#include "services/remote_config/remote_number.h"
#include "services/storage_module.h"
#include "services_fixture.h"

using namespace services_test;
using Vantor::RemoteConfigSettings;
using Vantor::ServiceProvider;

namespace {

class RemoteConfigTest : public ServicesTest {
 protected:
  // The reason counts only with a Failure outcome. The Pending case below passes Error too, yet
  // its event carries no failure_reason.
  platform::DeviceProfile Profile(platform::FetchOutcome outcome,
                                  platform::FetchFailureReason reason = platform::FetchFailureReason::Error) {
    platform::DeviceProfile profile;
    profile.remoteConfig.fetchOutcome = outcome;
    profile.remoteConfig.failureReason = reason;
    return profile;
  }
  // The prefix stops at the event name, so the result is the whole recorded call and callers
  // search it for pieces of the JSON. It is empty when the backend did not receive the event, and
  // those searches then fail.
  std::string FetchEvent() {
    return FindCall(device().backendAnalytics().calls(), "LogEvent(remote_config_fetch_complete");
  }
};

TEST_F(RemoteConfigTest, FreshSettingsHoldTheTwentySixDefaultsInOrder) {
  platform::DeploymentSettings deployment;
  deployment.promotionConfigUrl = "http://127.0.0.1/promo.json";
  deployment.android = {"i", "r", "b"};
  // The deployment goes in before the settings are made because its values turn up among the
  // defaults: the promotion URL at the front and the Android interstitial unit at index 8.
  device().SetDeployment(deployment);
  RemoteConfigSettings settings;
  const auto& parameters = settings.Parameters();
  ASSERT_EQ(parameters.size(), 26u);
  EXPECT_EQ(parameters.front(), (std::pair<std::string, std::string>{"ConfigPromoURL", "http://127.0.0.1/promo.json"}));
  EXPECT_EQ(parameters[1].first, "InterstitialPattern");
  EXPECT_EQ(parameters[8], (std::pair<std::string, std::string>{"interAndroid", "i"}));
  EXPECT_EQ(parameters.back(), (std::pair<std::string, std::string>{"activate_console", "0"}));
  EXPECT_TRUE(log->entries().empty());

  // A key that already exists is refused, not overwritten: the 10 produces an error and the
  // default of 30 stays.
  settings.AddParameter("_minInterDelay", "10");
  EXPECT_EQ(Messages(engine::LogType::Error),
            std::vector<std::string>{
                "RemoteConfigSettings: You are trying to add parameter with \"_minInterDelay\" key, but it "
                "already exists!"});
  EXPECT_EQ(*settings.Find("_minInterDelay"), "30");
}

TEST_F(RemoteConfigTest, AFirstSuccessfulFetchReportsAroundTheCompletionSubscribers) {
  LaunchStartup();
  std::vector<std::string> seenBySubscriber;
  // Takes a snapshot of the events at the moment of completion. Its last entry shows that
  // remote_config_fetch_complete is sent before the subscribers run, while the other two events
  // checked below are not there yet.
  ServiceProvider::RemoteConfig()->FetchComplete.Add([&] { seenBySubscriber = EngineEvents(); });
  ASSERT_GT(RunUntilLevel(), 0);
  EXPECT_EQ(seenBySubscriber.back(), "remote_config_fetch_complete");
  const auto events = EngineEvents();
  auto at = std::find(events.begin(), events.end(), "remote_config_fetch_complete");
  // The comparison below builds a range of three events from this position, so that many must be
  // left in the list.
  ASSERT_LE(at + 3, events.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 3),
            (std::vector<std::string>{"remote_config_fetch_complete", "remote_config_successful_fetch",
                                      "first_open_for_ab"}));
  // The seconds are matched only up to 0.2, which leaves the later digits free to vary with the
  // frame timing.
  EXPECT_NE(FetchEvent().find("{\"fetch_status\":\"Success\",\"seconds\":\"0.2"), std::string::npos) << FetchEvent();
  EXPECT_TRUE(device().remoteConfig().calls().Contains("Fetch(0)"));
  EXPECT_TRUE(device().remoteConfig().calls().Contains("Activate()"));
}

TEST_F(RemoteConfigTest, EachFetchOutcomeIsReportedAndTheDefaultsStay) {
  struct Case {
    platform::FetchOutcome outcome;
    platform::FetchFailureReason reason;
    const char* payload;
    const char* logLine;  // empty: nothing logged by the provider
  };
  // Each row pairs an outcome with the start of the event's JSON and the expected log line.
  // Invalid is the odd one: it is reported in the event but leaves no line in the log.
  const Case cases[] = {
      {platform::FetchOutcome::Pending, platform::FetchFailureReason::Error,
       "{\"fetch_status\":\"Pending\",\"seconds\"",
       "RemoteConfigProvider: FireBaseRemoteConfig: <color=red>LastFetchStatus.Pending</color>"},
      {platform::FetchOutcome::Failure, platform::FetchFailureReason::Throttled,
       "{\"fetch_status\":\"Failure\",\"failure_reason\":\"Throttled\",\"seconds\"",
       "RemoteConfigProvider: FireBaseRemoteConfig: Fetch failed <color=red>FetchFailureReason.Throttled</color>"},
      {platform::FetchOutcome::Failure, platform::FetchFailureReason::Error,
       "{\"fetch_status\":\"Failure\",\"failure_reason\":\"Error\",\"seconds\"",
       "RemoteConfigProvider: FireBaseRemoteConfig: Fetch failed <color=red>FetchFailureReason.Error</color>"},
      {platform::FetchOutcome::Failure, platform::FetchFailureReason::Invalid,
       "{\"fetch_status\":\"Failure\",\"failure_reason\":\"Invalid\",\"seconds\"", ""},
  };
  for (const Case& c : cases) {
    // Each case gets a new world and device. FetchEvent returns the first match, so calls kept
    // from an earlier case would hide the current one.
    engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
    Install(Profile(c.outcome, c.reason));
    log->Clear();
    LaunchStartup();
    ASSERT_GT(RunUntilLevel(), 0);
    EXPECT_NE(FetchEvent().find(c.payload), std::string::npos) << FetchEvent();
    const bool logged = log->Contains("RemoteConfigProvider: FireBaseRemoteConfig:");
    // Compares in both directions: a row with a log line must produce one, and the row with an
    // empty text must produce none with this prefix.
    EXPECT_EQ(logged, *c.logLine != '\0') << c.payload;
    if (*c.logLine) {
      EXPECT_TRUE(log->Contains(c.logLine));
      EXPECT_EQ(log->Count(engine::LogType::Error), 0u) << "informational only";
    }
    EXPECT_EQ(ServiceProvider::RemoteConfig()->GetParameter("_minInterDelay"), "30");
    const auto events = BackendEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "remote_config_successful_fetch"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "first_open_for_ab"), 0);
  }
}

TEST_F(RemoteConfigTest, FirstOpenForAbIsDecidedByTheVeryFirstCompletedFetch) {
  Install(Profile(platform::FetchOutcome::Failure));
  LaunchStartup();
  ASSERT_GT(RunUntilLevel(), 0);
  // The flag is true even though the fetch failed, so it records that the decision was taken, not
  // that the event was sent. This is what keeps the second start from sending it.
  EXPECT_TRUE(Vantor::StorageModule::GetValue<bool>("first_open_for_ab"));
  Relaunch(StartupScene());  // the next start succeeds, but this installation's first fetch did not
  ASSERT_GT(RunUntilLevel(), 0);
  const auto events = BackendEvents();
  EXPECT_EQ(std::count(events.begin(), events.end(), "remote_config_successful_fetch"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "first_open_for_ab"), 0);
}

TEST_F(RemoteConfigTest, RemoteValuesWinUnlessEmptyAndUnknownKeysAreReported) {
  platform::DeploymentSettings deployment;
  deployment.android = {"default-inter", "", ""};
  platform::DeviceProfile profile;
  // Both keys also have a default, which separates the two rules: the empty remote value must give
  // way to "default-inter", while "12" must replace "30".
  profile.remoteConfig.values = {{"interAndroid", ""}, {"_minInterDelay", "12"}};
  Install(profile);
  // device() refers to the current device, so the deployment is set after Install has put the new
  // one in place.
  device().SetDeployment(deployment);
  LaunchStartup();
  Vantor::BaseRemoteConfigProvider* remote = ServiceProvider::RemoteConfig();
  EXPECT_EQ(remote->GetParameter("_minInterDelay"), "30");  // nothing fetched and activated yet
  ASSERT_GT(RunUntilLevel(), 0);
  world().Frame();  // activation completes after the fetch's completion
  EXPECT_EQ(remote->GetParameter("_minInterDelay"), "12");
  EXPECT_EQ(remote->GetParameter("interAndroid"), "default-inter");
  log->Clear();
  // An unknown key gives an empty string and an error that names the key. The base provider in the
  // next test gives the same empty string without logging.
  EXPECT_EQ(remote->GetParameter("no_such_key"), "");
  EXPECT_EQ(Messages(engine::LogType::Error),
            std::vector<std::string>{
                "RemoteConfigProvider: You are trying to get not assigned parameter. Key = no_such_key"});
}

TEST_F(RemoteConfigTest, TheBaseProviderCompletesWithinInitAndAnswersFromDefaults) {
  auto& base = engine::GameObject::Create("Remote").AddComponent<Vantor::BaseRemoteConfigProvider>();
  int completions = 0;
  // Subscribed before Init because completion is raised inside it; a handler added afterwards
  // would come too late.
  base.FetchComplete.Add([&] { ++completions; });
  base.Init();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(base.FetchCompleted());
  EXPECT_EQ(base.GetParameter("bonus_level_coin"), "5");
  EXPECT_EQ(base.GetParameter("no_such_key"), "");
  base.AddDefaultParameter("extra", "x");
  EXPECT_EQ(base.GetParameter("extra"), "x");
  EXPECT_TRUE(log->entries().empty());
}

// One reading of numbers for every remote value: the sample's dump, the ads policy and the level
// flow all go through ParseRemoteNumber.
TEST(RemoteNumbers, SignsBlanksAndRangesAreReadOneWay) {
  // Blanks are dropped at the ends but refused between digits, and at most one sign is accepted.
  // The last two rows sit at the limits: 2147483648 is one more than INT_MAX and is refused, while
  // -2147483648 is exactly INT_MIN and is accepted.
  const std::pair<const char*, std::optional<int>> ints[] = {
      {"16", 16},
      {" -12 ", -12},
      {"+7", 7},
      {"\t30\n", 30},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"+-5", std::nullopt},
      {"++5", std::nullopt},
      {"-+5", std::nullopt},
      {"1 2", std::nullopt},
      {"12a", std::nullopt},
      {"1.5", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483648", INT_MIN},
  };
  for (const auto& [text, value] : ints) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    EXPECT_EQ(Vantor::ParseRemoteNumber<int>(text), value);
    // The two functions must agree on each text but report refusal differently: ParseRemoteNumber
    // returns an empty optional, ParseInt32 throws FormatError.
    if (value)
      EXPECT_EQ(Vantor::ParseInt32(text), *value);
    else
      EXPECT_THROW(Vantor::ParseInt32(text), Vantor::FormatError);
  }
  // 1e39 is beyond the largest float, about 3.4e38, and is refused instead of turning into
  // infinity. The words inf and nan are refused as well, although the C library's strtof would
  // read them.
  const std::pair<const char*, std::optional<float>> floats[] = {
      {" 2.5 ", 2.5f},       {"+30", 30.0f},        {"+-1", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e39", std::nullopt},
  };
  for (const auto& [text, value] : floats) EXPECT_EQ(Vantor::ParseRemoteNumber<float>(text), value) << text;
}

TEST(ParseInt32Test, ARefusedTextIsQuotedWithDamagedBytesEscaped) {
  try {
    (void)Vantor::ParseInt32("5\xd0\xff");
    ADD_FAILURE() << "accepted";
  } catch (const Vantor::FormatError& e) {
    // The doubled backslashes expect four visible characters such as \xd0 in the message, not the
    // raw byte, so the text stays printable.
    EXPECT_STREQ(e.what(), "Input string '5\\xd0\\xff' was not in a correct format.");
  }
}

// The diagnostic dump.

class RemoteConfigsSampleTest : public ServicesTest {
 protected:
  // The start-up scene with a dump button, run until the fetched values are active.
  void Open(platform::DeviceProfile profile = {}) {
    Install(std::move(profile));
    json scene = StartupScene();
    // Under the services object, so that it outlives the start-up scene.
    scene["objects"][0]["children"].push_back(
        {{"name", "Dump"},
         {"components",
          {{{"type", "Button"}}, {{"type", "RemoteConfigsSample"}, {"remoteConfigSample", "Services/Dump#Button"}}}}});
    Launch(scene);
    ASSERT_GT(RunUntilLevel(), 0);
    // Gives the fetched values one more frame to become active. Without it the dump could still
    // read defaults, such as 5 for bonus_level_coin where a test supplies "five".
    world().Frame();
    dump = world().FindGameObject("Services/Dump");
    // A failed ASSERT leaves only this helper, not the test that called it, which is why the tests
    // check dump again before using it.
    ASSERT_NE(dump, nullptr);
    log->Clear();
  }
  engine::GameObject* dump = nullptr;
};

TEST_F(RemoteConfigsSampleTest, APressLogsEveryParameterInItsOrder) {
  Open();
  ASSERT_NE(dump, nullptr);
  dump->GetComponent<engine::Button>()->Click();
  // The comparison is exact, so both order and number matter. There are fifteen messages against a
  // table of 26 defaults, so not every default is printed.
  EXPECT_EQ(Messages(engine::LogType::Log), (std::vector<std::string>{"200", "200", "16", "24", "5", "200", "25", "200",
                                                                      "25", "200", "3", "17", "2", "-1", "5"}));
}

TEST_F(RemoteConfigsSampleTest, AValueThatIsNotAnIntegerEndsTheDump) {
  platform::DeviceProfile profile;
  profile.remoteConfig.values = {{"bonus_level_coin", "five"}};
  Open(profile);
  ASSERT_NE(dump, nullptr);
  dump->GetComponent<engine::Button>()->Click();
  // The text is logged before it is parsed: "five" still appears as the fifth message, then the
  // parse fails and the remaining ten are missing. The failure ends up as one logged exception.
  EXPECT_EQ(Messages(engine::LogType::Log), (std::vector<std::string>{"200", "200", "16", "24", "five"}));
  EXPECT_EQ(log->Count(engine::LogType::Exception), 1u);
}

TEST_F(RemoteConfigsSampleTest, LevelRewardRangesSkipPiecesThatAreNotIntegers) {
  Open();
  ASSERT_NE(dump, nullptr);
  auto* sample = dump->GetComponent<Vantor::RemoteConfigsSample>();
  const std::pair<const char*, std::vector<int>> cases[] = {{"16;24", {16, 24}}, {"16;x;24", {16, 24}},
                                                            {"7 ;8", {7, 8}},    {" -3; +4 ", {-3, 4}},
                                                            {"5;", {5}},         {"99999999999", {}}};
  // Expected error counts, index by index with the cases above. The x in "16;x;24" costs one error
  // and is skipped; "5;" costs one for the empty piece after the separator; 99999999999 does not
  // fit an int, so it costs one and leaves the list empty. Blanks around a number cost nothing.
  const size_t errors[] = {0, 1, 0, 0, 1, 1};
  for (size_t i = 0; i < std::size(cases); ++i) {
    log->Clear();
    EXPECT_EQ(sample->ParseLevelRewardRange(cases[i].first), cases[i].second) << cases[i].first;
    EXPECT_EQ(log->Count(engine::LogType::Error), errors[i]) << cases[i].first;
    // The error names the object that holds the component, so a reader of the log can find it in
    // the scene.
    if (errors[i]) { EXPECT_EQ(log->entries().back().context, "Dump"); }
  }
}

}  // namespace
