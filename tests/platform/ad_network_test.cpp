/*
 * Runs a simulated ad network on a virtual clock and checks what it reports to its listeners. A
 * test fills in a profile, builds the network from it, subscribes a recorder to its ads, then
 * alternates steps of time with checks on the recorded texts. Handlers run on threads other than
 * the test's, so a step moves the clock first and then waits for delivery; reading the recorder
 * without that wait would be a race. The final test needs no network and checks how the ad fields
 * of a profile are parsed.
 */
#include "platform/ad_network.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "engine/core/world.h"
#include "platform/device.h"
#include "platform/device_profile.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

using platform::AdNetwork;
using platform::AdsProfile;

// The load table counts on this unit filling even when the profile says fill 0 and five failed
// first loads. Use kOwnUnit where the profile has to decide the outcome.
constexpr const char* kTestRewarded = "ca-app-pub-3940256099942544/5224354917";
constexpr const char* kTestInterstitial = "ca-app-pub-3940256099942544/1033173712";
constexpr const char* kOwnUnit = "ca-app-pub-1111111111111111/2222222222";

// What an ad reported, in order, and on which threads.
struct Recorder {
  // Guards both fields below, because handlers of two ads may call Add at the same time on
  // different threads.
  std::mutex mutex;
  std::vector<std::string> seen;
  // Sticky: Take does not reset it, so one check at the end of a test covers every report before
  // it.
  bool onMainThread = false;
  // Taken when the fixture is constructed, which happens on the thread that also runs the test
  // body.
  std::thread::id main = std::this_thread::get_id();

  void Add(std::string what) {
    std::lock_guard lock(mutex);
    if (std::this_thread::get_id() == main) onMainThread = true;
    seen.push_back(std::move(what));
  }
  // Moves the reports out and leaves an empty list, so a check sees only what arrived since the
  // previous Take.
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(seen, {});
  }
  // The handlers keep a pointer to this recorder, so it has to outlive the ads it watches. The
  // tests hold those ads in local variables, which go before the fixture does.
  void Watch(platform::AdObject& ad) {
    ad.OnAdLoaded += [this](const std::string& s) { Add("loaded " + s); };
    ad.OnAdFailedToLoad += [this](const std::string&, const platform::LoadAdError& e) {
      Add("failed " + std::to_string(e.code) + " " + e.message);
    };
    ad.OnAdOpening += [this](const std::string&) { Add("opening"); };
    ad.OnAdClosed += [this](const std::string&) { Add("closed"); };
  }
  void Watch(platform::FullScreenAd& ad) {
    // The cast selects the base overload. Without it the call would resolve to this same function
    // and recurse without end.
    Watch(static_cast<platform::AdObject&>(ad));
    ad.OnAdFailedToShow +=
        [this](const std::string&, const platform::AdError& e) { Add("failed to show: " + e.message); };
  }
  void Watch(platform::RewardedAd& ad) {
    Watch(static_cast<platform::FullScreenAd&>(ad));
    ad.OnUserEarnedReward += [this](const std::string&, const platform::Reward& r) {
      // The amount goes through engine::ToString, which gives "reward Reward 1" in the expected
      // lists rather than a number with trailing zeros.
      Add("reward " + r.type + " " + engine::ToString(r.amount));
    };
  }
};

// The fixture for tests that need a running network. Members are destroyed in reverse order, so
// ads goes before the profile, network and events it was built from; keep it declared after them.
class AdNetworkTest : public PlatformTest {
 protected:
  // Replaces any earlier network, so a reference from a previous call is dead after the next one.
  // Tests with a table call this once per case and let that case's ads go at the end of the loop
  // body.
  AdNetwork& Make(AdsProfile p) {
    profile = std::move(p);
    ads = std::make_unique<AdNetwork>(profile, clock, network, events, 7);
    return *ads;
  }
  // One frame: time moves on, due notifications are released, and the network has delivered them.
  void Step(double seconds = 0) {
    Frame(seconds);
    ads->WaitUntilDelivered();
  }
  // Gives round, short durations that tests can stop just short of: loads end at 0.5 s, shows at 5
  // s and initialisation at 0.1 s.
  static AdsProfile Quick() {
    AdsProfile p;
    p.initSeconds = 0.1;
    p.interstitial.loadSeconds = p.rewarded.loadSeconds = p.banner.loadSeconds = 0.5;
    p.interstitial.showSeconds = p.rewarded.showSeconds = 5;
    return p;
  }

  platform::Network network{platform::NetworkProfile{}, clock, 1};
  // Stays closed unless a test opens it; only the test of the events output does.
  platform::EventsWriter events;
  AdsProfile profile;
  std::unique_ptr<AdNetwork> ads;
  Recorder rec;
};

// Splits the 0.1 s of initialisation into two halves, so that the callback is shown to be silent
// before its time and complete at it. The expected order of adapters is the profile's own, which
// is not alphabetical.
TEST_F(AdNetworkTest, InitialisationCompletesOnANetworkThreadWithTheProfilesAdapters) {
  AdsProfile p = Quick();
  p.adapters = {{"AppLovin", platform::AdapterState::NotReady}, {"AdColony", platform::AdapterState::Ready}};
  AdNetwork& net = Make(p);
  net.SetiOSAppPauseOnBackground(true);
  net.Initialize([&](const platform::InitializationStatus& status) {
    for (const auto& [name, s] : status.adapters)
      rec.Add(name + (s.state == platform::AdapterState::Ready ? " ready" : " not ready"));
  });
  Step(0.05);
  EXPECT_TRUE(rec.Take().empty());
  Step(0.05);
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"AppLovin not ready", "AdColony ready"}));
  EXPECT_FALSE(rec.onMainThread);
  EXPECT_TRUE(net.iOSAppPauseOnBackground());
  // The log spells booleans with a capital, and lists calls only: reading
  // iOSAppPauseOnBackground() adds no entry.
  EXPECT_EQ(net.calls().entries(), (std::vector<std::string>{"SetiOSAppPauseOnBackground(True)", "Initialize()"}));
}

TEST_F(AdNetworkTest, LoadOutcomesFollowTheProfileExceptForTestUnits) {
  struct Case {
    const char* name;
    std::string unit;
    double fill;
    // Counts loads of the network, not a probability: with 1 and a fill of 1.0, the first load
    // fails with failureCode and the second succeeds.
    int failFirstLoads;
    int failureCode;
    // Being offline outranks the test unit's guaranteed fill: that case reports code 2, not the
    // profile's 3.
    bool reachable;
    // Two loads are needed to tell a failure that passes, as with failFirstLoads 1, from one that
    // stays, as with fill 0.
    std::vector<std::string> reports;  // of two loads in a row
  };
  const Case cases[] = {
      {"test unit fills whatever the profile",
       kTestRewarded,
       0.0,
       5,
       3,
       true,
       {"loaded RewardedAd(" + std::string(kTestRewarded) + ")",
        "loaded RewardedAd(" + std::string(kTestRewarded) + ")"}},
      {"own unit without fill", kOwnUnit, 0.0, 0, 3, true, {"failed 3 No fill.", "failed 3 No fill."}},
      {"first loads fail with the profile's code",
       kOwnUnit,
       1.0,
       1,
       0,
       true,
       {"failed 0 Internal error.", "loaded RewardedAd(" + std::string(kOwnUnit) + ")"}},
      {"offline", kTestRewarded, 1.0, 0, 3, false, {"failed 2 Network error.", "failed 2 Network error."}},
      {"empty unit id", "", 1.0, 0, 3, true, {"failed 1 Invalid request.", "failed 1 Invalid request."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdsProfile p = Quick();
    p.rewarded.fill = c.fill;
    p.rewarded.failFirstLoads = c.failFirstLoads;
    p.rewarded.failureCode = c.failureCode;
    AdNetwork& net = Make(p);
    // Set for every case, not just the offline one, because the network belongs to the fixture and
    // the case after it must be reachable again.
    network.SetReachability(c.reachable ? platform::Reachability::ViaLocalNetwork
                                        : platform::Reachability::NotReachable);
    auto ad = net.CreateRewarded(c.unit);
    rec.Watch(*ad);
    std::vector<std::string> reports;
    for (int i = 0; i < 2; ++i) {
      ad->LoadAd(platform::AdRequest::Builder().Build());
      // 0.49 s and then 0.01 s test both sides of the 0.5 s load time.
      Step(0.49);
      EXPECT_TRUE(rec.Take().empty()) << "the load takes the profile's loadSeconds";
      Step(0.01);
      auto got = rec.Take();
      reports.insert(reports.end(), got.begin(), got.end());
      // Exactly one report, and a successful one, must go with a loaded ad. The size is tested
      // first so that got[0] is not read from an empty list.
      EXPECT_EQ(ad->IsLoaded(), got.size() == 1 && got[0].starts_with("loaded"));
    }
    EXPECT_EQ(reports, c.reports);
    EXPECT_FALSE(rec.onMainThread);
  }
}

// Checks the full text of a load error. The latency of 500 ms in it is the profile's loadSeconds
// of 0.5, and the sender passed to the handler names the ad's kind and its unit.
TEST_F(AdNetworkTest, LoadErrorsHaveTextFormsWithTheirResponseInformation) {
  AdsProfile p = Quick();
  p.interstitial.fill = 0;
  AdNetwork& net = Make(p);
  auto ad = net.CreateInterstitial(kOwnUnit);
  std::string sender, text;
  ad->OnAdFailedToLoad += [&](const std::string& s, const platform::LoadAdError& e) {
    sender = s;
    text = e.ToString();
  };
  ad->LoadAd(platform::AdRequest::Builder().Build());
  Step(0.5);
  EXPECT_EQ(sender, "InterstitialAd(" + std::string(kOwnUnit) + ")");
  EXPECT_EQ(text,
            "Code: 3, Message: No fill., Domain: hushwing.simulated-ads, Response info: {Response ID: sim-1, "
            "Mediation adapter: none, Latency: 500 ms}");
}

TEST_F(AdNetworkTest, ARewardedVideoOpensGrantsItsRewardAndClosesInOrder) {
  struct Case {
    const char* name;
    // Rewards to hold back; 1 is enough here because each case shows one ad.
    int withholdRewards;
    double closeByHandAfter;  // 0: let it close by itself
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {"watched", 0, 0, {"opening", "reward Reward 1", "closed"}},
      {"watched, reward withheld", 1, 0, {"opening", "closed"}},
      {"closed by the player before its end", 0, 2, {"opening", "closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdsProfile p = Quick();
    p.rewarded.withholdRewards = c.withholdRewards;
    AdNetwork& net = Make(p);
    auto ad = net.CreateRewarded(kTestRewarded);
    ad->LoadAd(platform::AdRequest::Builder().Build());
    Step(0.5);
    // Subscribed only after the load, which keeps its "loaded" report out of the lists compared
    // below.
    rec.Watch(*ad);
    ad->Show();
    // Show changes the state within the call, while the "opening" report comes only with the next
    // step, even one of zero seconds.
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_TRUE(ad->isShowing());
    EXPECT_TRUE(net.screen().fullScreenOpen);
    Step();
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"opening"});
    if (c.closeByHandAfter > 0) {
      Step(c.closeByHandAfter);
      EXPECT_TRUE(net.CloseShownAd());
      EXPECT_FALSE(net.screen().fullScreenOpen);
      // The ad is closed already, so a second attempt finds nothing to close and says so.
      EXPECT_FALSE(net.CloseShownAd());
    }
    // Brings the time since Show to 4.99 s whichever way the case went: closed by hand at 2 s,
    // this steps 2.99 s. The next 0.01 s reaches the natural end and the 10 s after it would
    // expose a late reward or a second "closed".
    Step(4.99 - c.closeByHandAfter);
    Step(0.01);
    Step(10);
    // "opening" was taken and checked above, so it is put back to compare the whole sequence.
    std::vector<std::string> all{"opening"};
    for (auto& r : rec.Take()) all.push_back(r);
    EXPECT_EQ(all, c.reports);
    EXPECT_FALSE(ad->isShowing());
    EXPECT_FALSE(rec.onMainThread);
  }
}

TEST_F(AdNetworkTest, ShowingFailsForAnAdNotLoadedASecondOpenAdAndTheProfilesFailedShows) {
  AdsProfile p = Quick();
  // Used up only by showing a loaded ad. The first Show below fails as not ready and leaves the
  // count at 1, so the next one still meets the planned failure.
  p.interstitial.failShows = 1;
  AdNetwork& net = Make(p);
  auto inter = net.CreateInterstitial(kTestInterstitial);
  auto rewarded = net.CreateRewarded(kTestRewarded);
  rec.Watch(*inter);
  rec.Watch(*rewarded);

  inter->Show();  // not loaded
  Step();
  EXPECT_EQ(rec.Take(), std::vector<std::string>{"failed to show: The ad is not ready to be shown."});

  inter->LoadAd({});
  rewarded->LoadAd({});
  Step(0.5);
  // Discards the two "loaded" reports, which come from two ads and have no fixed order.
  rec.Take();
  inter->Show();  // the profile's one failed show uses the ad up
  Step();
  EXPECT_EQ(rec.Take(), std::vector<std::string>{"failed to show: The ad could not be shown."});
  EXPECT_FALSE(inter->IsLoaded());

  inter->LoadAd({});
  Step(0.5);
  rec.Take();
  inter->Show();
  rewarded->Show();  // while the interstitial is open
  Step();
  EXPECT_THAT(rec.Take(),  // two ads, two threads: no order between them
              testing::UnorderedElementsAre("opening", "failed to show: Another full-screen ad is showing."));
  // Being refused because another ad is open does not spend this ad, unlike the profile's failed
  // show above.
  EXPECT_TRUE(rewarded->IsLoaded());
}

TEST_F(AdNetworkTest, DestroyDropsWhatIsPendingAndWaitsForAHandlerThatIsRunning) {
  AdNetwork& net = Make(Quick());
  auto quiet = net.CreateInterstitial(kTestInterstitial);
  rec.Watch(*quiet);
  quiet->LoadAd({});
  quiet->Destroy();
  quiet->LoadAd({});  // ignored after Destroy
  // Twice the load time, so a load that survived Destroy would have reported by now.
  Step(1);
  EXPECT_TRUE(rec.Take().empty());
  EXPECT_FALSE(quiet->IsLoaded());

  // Lets Frame return while a handler is still running. With delivery awaited, the handler would
  // be over before Destroy could be called, and the wait inside Destroy would go untested.
  net.SetDeliveryAwaited(false);
  auto busy = net.CreateRewarded(kTestRewarded);
  std::atomic<bool> entered = false, finished = false;
  busy->OnAdLoaded += [&](const std::string&) {
    entered = true;
    // Real time, not the virtual clock: it holds the handler open long enough for the test thread
    // to reach Destroy.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    finished = true;
  };
  busy->LoadAd({});
  Frame(0.5);  // released, not awaited
  while (!entered) std::this_thread::yield();
  busy->Destroy();
  EXPECT_TRUE(finished) << "Destroy returned while the ad's handler was still running";
  net.WaitUntilDelivered();
}

TEST_F(AdNetworkTest, ADrainReturnsOnlyOnceWhatItReleasedIsDelivered) {
  AdNetwork& net = Make(Quick());
  auto ad = net.CreateInterstitial(kTestInterstitial);
  std::atomic<bool> delivered = false;
  ad->OnAdLoaded += [&](const std::string&) {
    // The real delay makes a Frame that returned too early show up as a failure instead of passing
    // by luck.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    delivered = true;
  };
  ad->LoadAd({});
  Frame(0.5);  // no WaitUntilDelivered: a run on the virtual clock must not depend on thread timing
  EXPECT_TRUE(delivered);
}

// The handler empties the list it is being called from. If Clear waited for running handlers
// without excepting its own thread, this would hang. The second load then finds no handler, so the
// count stays 1.
TEST_F(AdNetworkTest, AHandlerMayDestroyItsOwnAd) {
  AdNetwork& net = Make(Quick());
  auto ad = net.CreateInterstitial(kTestInterstitial);
  std::atomic<int> calls = 0;
  ad->OnAdLoaded += [&](const std::string&) {
    ++calls;
    ad->OnAdLoaded.Clear();  // removing itself while running must not wait for itself
  };
  ad->LoadAd({});
  Step(0.5);
  ad->LoadAd({});
  Step(0.5);
  EXPECT_EQ(calls, 1);
}

// The first load would end at 0.5 s. The second starts at 0.3 s and ends at 0.8 s, so there is
// nothing at 0.6 s and a single report at 0.8 s.
TEST_F(AdNetworkTest, ALaterLoadSupersedesOneInFlight) {
  AdNetwork& net = Make(Quick());
  auto ad = net.CreateInterstitial(kTestInterstitial);
  rec.Watch(*ad);
  ad->LoadAd({});
  Step(0.3);
  ad->LoadAd({});
  Step(0.3);
  EXPECT_TRUE(rec.Take().empty());
  Step(0.2);
  EXPECT_EQ(rec.Take().size(), 1u);
}

// Goes through the installed device instead of Make. The ad is held past the Reset that removes
// its network, and calls on it must then neither report nor crash; the device reference is not
// used again after Reset.
TEST_F(AdNetworkTest, ReplacingTheDeviceDropsPendingNotificationsAndLeavesHeldAdsInert) {
  auto& device = platform::Device::Install({}, clock);
  auto ad = device.adNetwork().CreateRewarded(kTestRewarded);
  rec.Watch(*ad);
  ad->LoadAd({});
  platform::Device::Reset();
  Frame(10);
  ad->LoadAd({});
  ad->Destroy();
  EXPECT_TRUE(rec.Take().empty());
  EXPECT_TRUE(ad->destroyed());
}

TEST_F(AdNetworkTest, BannersAndMediationConsent) {
  // The width is a global that other tests share, so the old value is kept and put back below. An
  // ASSERT in between would return early and skip that.
  const int screenWidth = std::exchange(engine::Screen::width, 400);
  AdNetwork& net = Make(Quick());
  // kFullWidth takes the screen's width, hence 400. The heights at widths 200, 400 and 2000 are
  // 50, 60 and 90.
  EXPECT_EQ(platform::AdSize::PortraitAnchoredAdaptive(platform::AdSize::kFullWidth), (platform::AdSize{400, 60}));
  EXPECT_EQ(platform::AdSize::PortraitAnchoredAdaptive(200).height, 50);
  EXPECT_EQ(platform::AdSize::PortraitAnchoredAdaptive(2000).height, 90);

  auto banner = net.CreateBanner("banner-unit", platform::AdSize::SmartBanner(), platform::AdPosition::Bottom);
  EXPECT_EQ(banner->size(), (platform::AdSize{400, 50}));
  banner->LoadAd({});
  // Asking for a load does not show the banner; it appears once the load has completed.
  EXPECT_FALSE(net.screen().bannerVisible);
  Step(0.5);
  EXPECT_TRUE(net.screen().bannerVisible);
  banner->Destroy();
  EXPECT_FALSE(net.screen().bannerVisible);
  engine::Screen::width = screenWidth;

  net.appLovin().SetHasUserConsent(true);
  net.adColony().SetGDPRRequired(true);
  net.adColony().SetGDPRConsentString("1");
  net.thirdNetwork().SetGDPRConsent(true);
  net.appLovin().Initialize();
  EXPECT_TRUE(net.appLovin().hasUserConsent());
  EXPECT_TRUE(net.appLovin().initialized());
  EXPECT_TRUE(net.adColony().gdprRequired());
  EXPECT_EQ(net.adColony().gdprConsentString(), "1");
  EXPECT_TRUE(net.thirdNetwork().gdprConsent());
  EXPECT_EQ(net.calls().entries(),
            (std::vector<std::string>{"CreateBanner(banner-unit, 400x50, Bottom)", "BannerView.LoadAd(banner-unit)",
                                      "BannerView.Destroy(banner-unit)", "AppLovin.SetHasUserConsent(True)",
                                      "AdColony.SetGDPRRequired(True)", "AdColony.SetGDPRConsentString(1)",
                                      "ThirdNetwork.SetGDPRConsent(True)", "AppLovin.Initialize()"}));
}

TEST_F(AdNetworkTest, WritesWhatItDeliversToTheEventsOutput) {
  ASSERT_TRUE(events.Open(dir / "ev.jsonl"));
  AdNetwork& net = Make(Quick());
  // No callback is given, yet the "initialized" line must still be written.
  net.Initialize({});
  auto ad = net.CreateRewarded(kTestRewarded);
  ad->LoadAd({});
  // Covers both waits: initialisation is due at 0.1 s and the load at 0.5 s, which puts
  // "initialized" before "loaded" in the file.
  Step(0.5);
  ad->Show();
  Step(5);
  Step();
  std::vector<std::string> names;
  // The writer is still open here, so this also relies on lines reaching the file as they are
  // written.
  std::istringstream lines(ReadText(dir / "ev.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    auto json = nlohmann::json::parse(line);
    EXPECT_EQ(json["service"], "ad_network");
    names.push_back(json["name"].get<std::string>());
    if (json["name"] == "loaded") { EXPECT_EQ(json["params"]["adUnit"], kTestRewarded); }
  }
  // Calls and deliveries share one sequence: "initialize" and "load" are written when called, the
  // others when they are reported.
  EXPECT_EQ(names, (std::vector<std::string>{"initialize", "load", "initialized", "loaded", "opened", "earned_reward",
                                             "closed"}));
}

// Pairs accepted values with refused ones: a showSeconds of 0 is valid and -1 is not, failureCode
// 2 is valid and 4 is not, and rewardType belongs to rewarded ads but is unknown for banners.
TEST(AdsProfileTest, ReadsTheAdFieldsAndRefusesBadOnes) {
  auto p = platform::ParseDeviceProfile(
      R"({"ads": {"rewarded": {"failureCode": 2, "showSeconds": 12, "rewardType": "coins", "rewardAmount": 50,
                               "withholdRewards": 2}, "interstitial": {"showSeconds": 0}}})",
      "p.json");
  EXPECT_EQ(p.ads.rewarded.failureCode, 2);
  EXPECT_EQ(p.ads.rewarded.showSeconds, 12);
  EXPECT_EQ(p.ads.rewarded.rewardType, "coins");
  EXPECT_EQ(p.ads.rewarded.rewardAmount, 50);
  EXPECT_EQ(p.ads.rewarded.withholdRewards, 2);
  EXPECT_EQ(p.ads.interstitial.showSeconds, 0);
  const std::pair<const char*, const char*> bad[] = {
      {R"({"ads": {"rewarded": {"failureCode": 4}}})", "ads.rewarded.failureCode"},
      {R"({"ads": {"banner": {"rewardType": "coins"}}})", "ads.banner.rewardType: unknown field"},
      {R"({"ads": {"interstitial": {"showSeconds": -1}}})", "ads.interstitial.showSeconds"},
  };
  for (const auto& [json, message] : bad) {
    try {
      platform::ParseDeviceProfile(json, "p.json");
      // Reached only when the parser did not throw; it names the JSON that was wrongly accepted.
      ADD_FAILURE() << json;
    } catch (const platform::ConfigFileError& e) { EXPECT_THAT(std::string(e.what()), testing::HasSubstr(message)); }
  }
}

}  // namespace
}  // namespace platform_test
