/*
 * Tests the ads provider as the game uses it, after a start-up with the remote values and device
 * profile each case needs. Requests go in through ShowInter and ShowRV, frames are stepped until
 * the network has answered, and the outcome is read from completions, provider events, analytics
 * calls and the log. Some tests build a bare provider to see it before Init, and one checks the
 * back-off timer alone. Cases that start the services more than once call Restart in between, so
 * that no world or log carries over.
 */
#include <gmock/gmock.h>

#include "ads_fixture.h"
#include "services/ads/backoff_timer.h"

// Start writes this name into the scene in place of RemoteConfigProvider, so the type must be
// registered under exactly this string. The helper tests go through Start as well and depend on
// this registration too.
HUSHWING_COMPONENT_NAMED(services_test::TestRemoteConfig, "TestRemoteConfig") {
  type.Inherit<Vantor::BaseRemoteConfigProvider>();
}

namespace services_test {
namespace {

using Vantor::AdmobManager;
using Vantor::InternetChecker;

TEST(BackoffTimerTest, DoublesFromZeroUpToTheMaximumAndRestartsAfterReset) {
  Vantor::BackoffTimer timer(2, 2, 60);
  std::vector<float> delays;
  for (int i = 0; i < 8; ++i) delays.push_back(timer.GetSecondsAndIncrease());
  // The delay after 32 would be 64 and is held at 60.
  EXPECT_EQ(delays, (std::vector<float>{0, 2, 4, 8, 16, 32, 60, 60}));
  timer.Reset();
  // After Reset the sequence resumes at 2: the immediate first attempt is given only once in a
  // timer's life.
  EXPECT_EQ(timer.GetSecondsAndIncrease(), 2);
  EXPECT_EQ(timer.GetSecondsAndIncrease(), 4);
}

// ---------------------------------------------------------------------------------------------
// Interstitial pattern: which of a run of requests show, with no delay and an interstitial loaded.

struct PatternCase {
  // Numbers of requests to refuse before each show. The last number repeats for the rest of the
  // run.
  const char* pattern;
  // Its length also sets how many requests the test makes.
  std::string shows;  // 'S' shown, '-' refused, request by request
  int errors;         // "Was not able to parse InterstitialPattern value"
  // What InterPattern() must return after parsing, which is {0, 3} when the text gives fewer than
  // two numbers.
  std::vector<int> frequencies;
};

class InterPatternTest : public AdsTest, public testing::WithParamInterface<PatternCase> {
 protected:
  // One request; a shown interstitial is run until it has closed and the next one has loaded.
  char Request() {
    // A refusal runs no frames, so refused requests follow one another at the same game time.
    if (!ads().ShowInter()) return '-';
    const int closed = interClosed;
    // Waiting for the close alone would not do: with no interstitial loaded, the next request
    // would be refused for that reason and look like a skip of the pattern.
    EXPECT_TRUE(RunUntil([&] { return interClosed > closed && AdmobManager::isInterReady(); }));
    Step();  // the delay is strict: the next request comes a frame later
    return 'S';
  }
};

TEST_P(InterPatternTest, RequestsShowAsThePatternSays) {
  const PatternCase& c = GetParam();
  // A zero delay leaves the pattern as the only reason to refuse.
  Start({{"InterstitialPattern", c.pattern}, {"_minInterDelay", "0"}});
  ASSERT_TRUE(RunUntil([] { return AdmobManager::isInterReady(); }));
  EXPECT_EQ(ads().InterPattern(), c.frequencies);
  std::string shows;
  for (size_t i = 0; i < c.shows.size(); ++i) shows += Request();
  EXPECT_EQ(shows, c.shows);
  // Compares the whole list, so any other error logged during start-up or the requests fails the
  // case too.
  EXPECT_EQ(Messages(engine::LogType::Error),
            std::vector<std::string>(size_t(c.errors), "Was not able to parse InterstitialPattern value"));
}

// In "2;0" two requests are refused, the third shows, and the 0 then lets each later one through.
// In "1;x;2" the bad piece is dropped with one error, leaving {1, 2}: one refusal, a show, then
// two refusals before each further show. A negative number refuses nothing, and spaces or a plus
// sign around a number are accepted.
INSTANTIATE_TEST_SUITE_P(
    Patterns, InterPatternTest,
    testing::Values(PatternCase{"2;0", "--SSS", 0, {2, 0}},
                    PatternCase{"5", "S---S---S", 0, {0, 3}},  // fewer than two numbers: the built-in pattern
                    PatternCase{"x;y", "S---S", 2, {0, 3}}, PatternCase{"1;x;2", "-S--S--S", 1, {1, 2}},
                    PatternCase{"2;0;", "--SS", 1, {2, 0}},  // the empty last piece is one error
                    PatternCase{"-1;0", "SSS", 0, {-1, 0}}, PatternCase{" +3 ; 1 ", "---S-S", 0, {3, 1}}));

TEST_F(AdsTest, TwoThenZeroWithThirtySecondsShowsTheThirdRequestThenEveryThirtySeconds) {
  Start({{"InterstitialPattern", "2;0"}, {"_minInterDelay", "30"}});
  ASSERT_TRUE(RunUntil([] { return AdmobManager::isInterReady(); }));
  EXPECT_FALSE(ads().ShowInter());
  EXPECT_FALSE(ads().ShowInter());
  // The pattern's 2 has been used up by the two refusals.
  EXPECT_EQ(ads().InterSkipsLeft(), 0);
  // This shows within the first seconds of the run, so the 30 seconds are not counted from
  // start-up.
  ASSERT_TRUE(ads().ShowInter());
  ASSERT_TRUE(RunUntil([&] { return interClosed == 1 && AdmobManager::isInterReady(); }));
  // Taken once the next interstitial has loaded, slightly after the actual close. The checks at
  // 29.5 s and 30.1 s from here leave room for that difference on either side of the limit.
  const double closedAt = engine::Time::timeAsDouble();
  EXPECT_EQ(ads().InterPatternIndex(), 1);
  EXPECT_EQ(ads().InterSkipsLeft(), 0);

  EXPECT_FALSE(ads().ShowInter());  // too early: the counter still goes down
  RunGameSeconds(29.5 - (engine::Time::timeAsDouble() - closedAt));
  EXPECT_FALSE(ads().ShowInter());
  // Both early requests lowered the counter, from 0 to -1 and then to -2, so it does not stop at
  // zero.
  EXPECT_EQ(ads().InterSkipsLeft(), -2);
  RunGameSeconds(0.6);
  EXPECT_TRUE(ads().ShowInter());
  // Six requests were made, but only the two that showed an interstitial sent the event.
  EXPECT_EQ(BackendCalls("interstitial_requested_to_be_shown").size(), 2u);
}

TEST_F(AdsTest, AMinimumDelayThatIsNotANumberBecomesZero) {
  // "inf" reads as a float, yet it is rejected because a delay has to be finite; spaces around a
  // number are allowed.
  const std::pair<const char*, float> cases[] = {{"abc", 0}, {"inf", 0}, {"", 0}, {" 12.5 ", 12.5f}};
  for (const auto& [text, delay] : cases) {
    SCOPED_TRACE(text);
    Restart();  // a fresh process for each
    Start({{"_minInterDelay", text}});
    EXPECT_EQ(ads().MinInterDelay(), delay);
    // No case holds a genuine zero, so a delay of 0 here means the text was rejected and the error
    // logged.
    EXPECT_EQ(log->Contains("Was not able to parse _minInterDelay parameter"), delay == 0);
  }
}

TEST_F(AdsTest, ShowInterOfflineRefusesLowersTheCounterAndStartsNoLoad) {
  // A pattern of zeros and a loaded interstitial would let the first request show, which leaves
  // connectivity as the only cause of the refusal.
  Start({{"InterstitialPattern", "0;0"}});
  ASSERT_TRUE(RunUntil([] { return AdmobManager::isInterReady(); }));
  // The output has to be open before the refusal, or there would be no line to read back.
  ASSERT_TRUE(device().events().Open(dataDir + "/events.jsonl"));
  GoOffline();
  const int loads = NetworkCalls("CreateInterstitial(");
  EXPECT_FALSE(ads().ShowInter());
  EXPECT_EQ(ads().InterSkipsLeft(), -1);
  // Gives a load that was merely queued the time to reach the network before the count is
  // compared.
  RunFrames(5);
  EXPECT_EQ(NetworkCalls("CreateInterstitial("), loads);
  // The refusal is in the events output, for people following the policy.
  std::ifstream in(dataDir + "/events.jsonl");
  std::string refusal;
  for (std::string line; std::getline(in, line);)
    if (line.find("interstitial_refused") != std::string::npos) refusal = line;
  EXPECT_THAT(refusal, testing::HasSubstr(R"("service":"ads_policy")"));
  EXPECT_THAT(refusal, testing::HasSubstr(R"("params":{"reason":"offline","skipsLeft":-1})"));
}

TEST_F(AdsTest, ShowInterBeforeInitialisationChangesNothing) {
  auto& provider = engine::GameObject::Create("Ads").AddComponent<Vantor::AdsProvider>();
  // Unlike the offline refusal, which lowers the counter, a refusal before Init leaves it at 0.
  EXPECT_FALSE(provider.ShowInter());
  EXPECT_EQ(provider.InterSkipsLeft(), 0);
}

// ---------------------------------------------------------------------------------------------
// Rewarded videos

TEST_F(AdsTest, ShowRVOfflineCompletesWithFalseBeforeReturningThenReportsTheClick) {
  Start();
  // With a video loaded, being offline is the only thing left that can prevent the show.
  ASSERT_TRUE(RunUntil([&] { return ads().IsRewardAdsLoaded(); }));
  GoOffline();
  std::vector<bool> results;
  ads().ShowRV(
      "offline_place",
      [&](bool watched) {
        results.push_back(watched);
        engine::Debug::Log("completion ran");
      },
      "coins", 5);
  // No frame has run since the call, so the completion must have been called inside ShowRV.
  EXPECT_EQ(results, std::vector<bool>{false});
  EXPECT_TRUE(ads().IsRewardAdsLoaded());  // untouched while offline
  const size_t completion = LogIndex("completion ran");
  const size_t click = LogIndex("AnalyticsProvider: SendEvent \"rv_button_click\"");
  ASSERT_NE(click, std::string::npos);
  EXPECT_LT(completion, click);
  // rv_was_available is False although a video is loaded: availability takes connectivity into
  // account.
  EXPECT_EQ(
      log->entries()[click].message,
      "AnalyticsProvider: SendEvent \"rv_button_click\"\n[placement : offline_place]\n[rv_was_available : False]\n"
      "[reward_type : coins]\n[reward_amount : 5]\n");
}

// A double tap on a reward button: the video the first tap opened still pays out when it closes.
TEST_F(AdsTest, ASecondTapWhileAVideoIsOnItsWayLeavesTheFirstCompletionToTheVideo) {
  Start();
  ASSERT_TRUE(RunUntil([&] { return ads().IsRewardAdsLoaded(); }));
  std::vector<std::string> calls;
  ads().ShowRV("first", [&](bool w) { calls.push_back("first " + engine::ToString(w)); });
  EXPECT_TRUE(calls.empty());  // the video is showing
  ads().ShowRV("second", [&](bool w) { calls.push_back("second " + engine::ToString(w)); });
  // The second completion gets its answer inside its own ShowRV call and does not take the place
  // of the first, which is still waiting for the video.
  EXPECT_EQ(calls, std::vector<std::string>{"second False"});  // no video of its own
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls.back(), "first True");
  EXPECT_EQ(BackendCalls("rewarded_video_shown").size(), 1u);
  // Both taps count as clicks, each with the availability at its own moment; during the second the
  // only video was already in use.
  EXPECT_THAT(BackendCalls("rv_button_click"),
              testing::ElementsAre(R"(LogEvent(rv_button_click, {"placement":"first","rv_was_available":"True"}))",
                                   R"(LogEvent(rv_button_click, {"placement":"second","rv_was_available":"False"}))"));
  // Once it has closed, the next tap shows the next video.
  ASSERT_TRUE(RunUntil([&] { return ads().IsRewardAdsLoaded(); }));
  ads().ShowRV("third", [&](bool w) { calls.push_back("third " + engine::ToString(w)); });
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 3; }));
  EXPECT_EQ(calls.back(), "third True");
}

TEST_F(AdsTest, ACompletionThatAsksForAnotherVideoIsNotCalledAgain) {
  Start();
  // Offline, completions run inside ShowRV, so the inner request is made while the outer
  // completion is still executing. If the provider still held the outer one at that point, the
  // inner call could run it again, and each run would ask for yet another video.
  GoOffline();
  int outer = 0, inner = 0;
  ads().ShowRV("outer", [&](bool) {
    ++outer;
    ads().ShowRV("inner", [&](bool) { ++inner; });
  });
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(inner, 1);
}

TEST_F(AdsTest, TimeScaleComesBackOneFrameBeforeTheCompletionsRun) {
  struct Case {
    // How many shows close without granting the reward.
    int withholdRewards;
    // Time scale when the video is requested, which must be in force again after it closes.
    float scaleBefore;
    const char* event;
  };
  const Case cases[] = {{0, 1, "rewarded_video_closed_reward"},
                        {1, 1, "rewarded_video_closed_no_reward"},
                        {0, 0, "rewarded_video_closed_reward"}};  // already paused: still paused after
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event + std::string(" from scale ") + engine::ToString(c.scaleBefore));
    platform::DeviceProfile profile = QuickAds();
    profile.ads.rewarded.withholdRewards = c.withholdRewards;
    // The previous case leaves its own time scale, log and analytics calls behind, and the checks
    // below count events from one run.
    Restart();
    Start({}, profile);
    ASSERT_TRUE(RunUntil([&] { return ads().IsRewardAdsLoaded(); }));
    // Set before ShowRV, since the scale in force before the video opens is the one to be put
    // back.
    engine::Time::set_timeScale(c.scaleBefore);
    // -1 stands for "not yet", as frame counts are never negative.
    int completedFrame = -1, restoredFrame = -1, openedFrame = -1;
    std::vector<bool> results;
    ads().AdsOpened.Add([&] { openedFrame = engine::Time::frameCount(); });
    ads().AdsClosed.Add([&] { restoredFrame = engine::Time::frameCount(); });
    ads().ShowRV("p", [&](bool watched) {
      results.push_back(watched);
      completedFrame = engine::Time::frameCount();
      EXPECT_EQ(engine::Time::timeScale(), c.scaleBefore);
    });
    ASSERT_TRUE(RunUntil([&] { return openedFrame >= 0; }));
    // The video pauses the game whatever the scale was before.
    EXPECT_EQ(engine::Time::timeScale(), 0);
    ASSERT_TRUE(RunUntil([&] { return completedFrame >= 0; }));
    // If the video closes in frame 200, the scale is back in frame 200 and the completion runs in
    // frame 201, so game code in a completion already sees the restored scale.
    EXPECT_EQ(completedFrame, restoredFrame + 1);
    EXPECT_EQ(results, std::vector<bool>{true});  // watched or not, a shown video that closed counts
    EXPECT_EQ(BackendCalls(c.event).size(), 1u);
    EXPECT_EQ(BackendCalls("rewarded_video_shown").size(), 1u);
  }
}

TEST_F(AdsTest, AVideoThatFailsToPlayCompletesWithFalseAndLoadsAgain) {
  platform::DeviceProfile profile = QuickAds();
  // Makes the first show fail; loading still works, so the provider gets as far as trying to play
  // the video.
  profile.ads.rewarded.failShows = 1;
  Start({}, profile);
  ASSERT_TRUE(RunUntil([&] { return ads().IsRewardAdsLoaded(); }));
  const int loads = NetworkCalls("CreateRewarded(");
  std::vector<bool> results;
  ads().ShowRV("p", [&](bool watched) { results.push_back(watched); });
  ASSERT_TRUE(RunUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results, std::vector<bool>{false});
  EXPECT_TRUE(log->Contains("RV Failed To Play, error code: Code: 0, Message: The ad could not be shown."));
  // The replacement has been requested by the time the completion is seen, with no further frames
  // needed.
  EXPECT_EQ(NetworkCalls("CreateRewarded("), loads + 1);
  EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(AdsTest, RewardedLoadsFailingFromStartUpRetryAfterTheBackOffSequenceOnGameTime) {
  platform::DeviceProfile profile = QuickAds();
  profile.ads.rewarded.fill = 0;
  // Failures come back almost at once, so the gap between two loads is practically the back-off
  // wait alone.
  profile.ads.rewarded.loadSeconds = 0;
  Start({{"rvAndroid", "own-rewarded-unit"}}, profile);
  std::vector<double> loadTimes;
  int seen = 0;
  bool injected = false, paused = false;
  // RunUntil calls this before each step, so a load is stamped within a frame of being made.
  // Besides recording, it disturbs the run twice, during the waits of 16 and 32 seconds.
  auto track = [&] {
    const int n = NetworkCalls("RewardedAd.LoadAd(");
    for (; seen < n; ++seen) loadTimes.push_back(engine::Time::timeAsDouble());
    // A second failure while the 16-second wait runs only clears the ready flag.
    if (!injected && loadTimes.size() == 5 && engine::Time::timeAsDouble() > loadTimes.back() + 5) {
      injected = true;
      // Five loads are start-up's and the retries after 0, 2, 4 and 8 seconds, so the 16-second
      // wait is running. The failure of this extra load must neither restart that wait nor
      // lengthen the next.
      AdmobManager::CreateAndLoadRewardedAd();
    }
    // The waits count game time: a paused game holds them.
    if (!paused && loadTimes.size() == 7 && engine::Time::timeAsDouble() > loadTimes.back() + 10) {
      paused = true;
      engine::Time::set_timeScale(0);
      // At 60 frames a second this is ten seconds of real time, and none of it may count towards
      // the 32-second wait.
      RunFrames(600);
      EXPECT_EQ(NetworkCalls("RewardedAd.LoadAd("), seen);
      engine::Time::set_timeScale(1);
    }
    return loadTimes.size() >= 10;  // start-up's, the injected one and eight retries
  };
  // The waits add up to 182 seconds, about 10,900 frames, plus the 600 paused ones, so the limit
  // leaves ample room.
  ASSERT_TRUE(RunUntil(track, 30000));
  ASSERT_TRUE(injected && paused);
  RunFrames(5);                            // the last failure arrives
  // It is the sixth entry. Left in, it would split the 16-second gap into about 5 and 11 seconds.
  loadTimes.erase(loadTimes.begin() + 5);  // the injected load is not a retry
  const double expected[] = {0, 2, 4, 8, 16, 32, 60, 60};
  for (size_t i = 0; i < 8; ++i) {
    const double gap = loadTimes[i + 1] - loadTimes[i];
    EXPECT_GE(gap, expected[i]) << "retry " << i;
    EXPECT_LT(gap, expected[i] + 0.1) << "retry " << i;  // plus the frames a failure takes to arrive
  }
  EXPECT_FALSE(ads().IsRewardAdsLoaded());
  // One message for each load, the injected one included; the next retry is 60 seconds away, so
  // the count is stable.
  EXPECT_EQ(CountLogs([](const std::string& m) { return m.starts_with("RV Failed To Load, error code: "); }), seen);
}

TEST_F(AdsTest, AnUnavailableVideoIsRequestedAgainAfterNinetySecondsOfRealTime) {
  platform::DeviceProfile profile = QuickAds();
  profile.ads.rewarded.loadSeconds = 1000;  // never arrives in this test
  Start({}, profile);
  const double requestedAt = engine::Time::realtimeSinceStartupAsDouble();
  // Game time now stands still, so a refetch measured on it would never come.
  engine::Time::set_timeScale(0);  // real time, not game time
  ASSERT_TRUE(RunUntil([&] { return NetworkCalls("CreateRewarded(") == 2; }));
  const double elapsed = engine::Time::realtimeSinceStartupAsDouble() - requestedAt;
  EXPECT_GT(elapsed, 89.9);
  EXPECT_LT(elapsed, 90.1);
  // Ten more seconds must not bring a second refetch: the first one starts the 90 seconds afresh,
  // even though the video is still missing.
  RunFrames(600);
  EXPECT_EQ(CountLogs([](const std::string& m) { return m == "RV Refetch from Update!"; }), 1);
}

TEST_F(AdsTest, ConnectivityReturningRequestsWhatIsMissingAndANewBanner) {
  for (bool bannerDisabled : {false, true}) {
    SCOPED_TRACE(bannerDisabled ? "banners disabled" : "banners on");
    platform::DeviceProfile profile = QuickAds();
    // Keeps the rewarded video missing throughout, while the interstitial loads normally, so one
    // of each kind is present when connectivity returns.
    profile.ads.rewarded.loadSeconds = 1000;
    Restart();
    Start({}, profile, bannerDisabled);
    ASSERT_TRUE(RunUntil([] { return AdmobManager::isInterReady(); }));
    EXPECT_EQ(NetworkCalls("CreateBanner("), bannerDisabled ? 0 : 1);
    GoOffline();
    // Counted while offline, so that only requests caused by the return are measured.
    const int inter = NetworkCalls("CreateInterstitial("), rewarded = NetworkCalls("CreateRewarded("),
              banners = NetworkCalls("CreateBanner(");
    GoOnline();
    EXPECT_EQ(NetworkCalls("CreateInterstitial("), inter);  // one is loaded
    EXPECT_EQ(NetworkCalls("CreateRewarded("), rewarded + 1);
    // A banner is requested again even though one was created before, unless banners are disabled.
    EXPECT_EQ(NetworkCalls("CreateBanner("), banners + (bannerDisabled ? 0 : 1));
  }
}

TEST_F(AdsTest, AvailabilityChangesAreRaisedOnceEachAlsoForConnectivity) {
  Start();
  std::vector<bool> changes;
  // Subscribed before any frame can finish the 0.1 s load, so the first change to true is not
  // missed.
  ads().RVAvailabilityChanged.Add([&](bool available) { changes.push_back(available); });
  ASSERT_TRUE(RunUntil([&] { return ads().RVAvailable(); }));
  GoOffline();
  GoOnline();
  RunFrames(2);
  // Loaded, then offline, then online again with the same video. Frames without a change raise
  // nothing.
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
}

TEST_F(AdsTest, QueuedWorkWaitsForInitialisation) {
  auto& provider = engine::GameObject::Create("Ads").AddComponent<Vantor::AdsProvider>();
  int ran = 0, changes = 0;
  provider.RVAvailabilityChanged.Add([&](bool) { ++changes; });
  provider.AddToActionQueue([&] { return ++ran > 0; });
  provider.AddToActionQueue([&] { return ++ran > 0; });
  RunFrames(10);
  // Actions may be queued before Init but are held until then.
  EXPECT_EQ(ran, 0);
  provider.Init();
  Step();
  EXPECT_EQ(ran, 1);  // one action per frame
  Step();
  EXPECT_EQ(ran, 2);
  // No video became available, and initialisation alone does not announce the initial
  // "unavailable" state as a change.
  EXPECT_EQ(changes, 0);
}

TEST_F(AdsTest, AVideoStillOnScreenWhenANewLoadIsRequestedStillClosesTheFlow) {
  Start();
  ASSERT_TRUE(RunUntil([&] { return ads().IsRewardAdsLoaded(); }));
  std::vector<bool> results;
  ads().ShowRV("p", [&](bool watched) { results.push_back(watched); });
  // A time scale of 0 shows that the video has opened; a load requested earlier would not test a
  // video on screen.
  ASSERT_TRUE(RunUntil([] { return engine::Time::timeScale() == 0; }));
  AdmobManager::CreateAndLoadRewardedAd();  // what the refetch rule or returning connectivity may do
  // The new load replaces the ad the manager holds while the old one is still showing. If the old
  // one's closing were lost, the completion would never run and the game would stay paused.
  ASSERT_TRUE(RunUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(engine::Time::timeScale(), 1);
}

}  // namespace
}  // namespace services_test
