/*
 * Checks the static AdmobManager directly against the test ad network, without starting the
 * services scene. SetUp installs a quick device profile with two mediation adapters. A test then
 * calls the manager, steps frames where an answer is due later, and reads the outcome from the
 * network's state, its recorded calls or the log.
 */
#include <gmock/gmock.h>

#include <atomic>

#include "ads_fixture.h"

namespace services_test {
namespace {

using Vantor::AdmobManager;

class AdapterTest : public AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    platform::DeviceProfile profile = QuickAds();
    profile.ads.adapters = {{"AppLovin", platform::AdapterState::Ready},
                            {"AdColony", platform::AdapterState::NotReady}};
    Install(profile);
  }
};

TEST_F(AdapterTest, InitReportsInitialisedAtOnceAndTheNetworkCompletionLater) {
  std::vector<std::string> order;
  AdmobManager::AdMobInitialized().Add([&](std::string text) { order.push_back("initialised " + text); });
  AdmobManager::init();
  order.push_back("init returned");
  EXPECT_EQ(order, (std::vector<std::string>{"initialised true", "init returned"}));
  // init() has already raised its event, yet the network still needs the 0.05 s of initSeconds, so
  // 0.1 s of game time is run before its completion is expected.
  EXPECT_FALSE(network().appLovin().initialized());
  RunGameSeconds(0.1);
  EXPECT_TRUE(network().appLovin().initialized());
  const size_t ready = LogIndex("Adapter: AppLovin is initialized.");
  const size_t notReady = LogIndex("Adapter: AdColony not ready.");
  // npos is the largest size_t, so a missing AdColony line would let the comparison below pass; a
  // missing AppLovin line makes it fail by itself.
  ASSERT_NE(notReady, std::string::npos);
  EXPECT_LT(ready, notReady);
  EXPECT_TRUE(network().iOSAppPauseOnBackground());
}

TEST_F(AdapterTest, ConsentReachesEveryMediationNetwork) {
  // Granting comes first, so the second pass also proves that a revocation overwrites values
  // already set.
  for (bool grant : {true, false}) {
    grant ? AdmobManager::GrantConsent() : AdmobManager::RevokeConsent();
    EXPECT_EQ(network().appLovin().hasUserConsent(), grant);
    EXPECT_EQ(network().adColony().gdprRequired(), grant);
    EXPECT_EQ(network().adColony().gdprConsentString(), grant ? "1" : "0");
    EXPECT_EQ(network().thirdNetwork().gdprConsent(), grant);
  }
}

TEST_F(AdapterTest, ANewBannerReplacesTheOneOnScreenAtTheBottom) {
  // The width is static and shared with other tests. It must be set before the requests, which
  // turn it into a 400 x 60 banner, and is put back before the first expectation.
  const int screenWidth = std::exchange(engine::Screen::width, 400);
  AdmobManager::BannerAdunit() = "banner-unit";
  auto first = AdmobManager::RequestBanner();
  auto second = AdmobManager::RequestBanner();
  engine::Screen::width = screenWidth;
  EXPECT_TRUE(first->destroyed());
  EXPECT_EQ(AdmobManager::bannerView(), second);
  EXPECT_EQ(second->position(), platform::AdPosition::Bottom);
  EXPECT_EQ(second->size(), (platform::AdSize{400, 60}));
  EXPECT_TRUE(log->Contains("BannerAdunit banner-unit"));
  EXPECT_TRUE(log->Contains("message 400 and  60"));
  // The banner takes 0.1 s to load and shows only then; DestroyBanner takes it off screen without
  // another frame.
  RunGameSeconds(0.2);
  EXPECT_TRUE(network().screen().bannerVisible);
  AdmobManager::DestroyBanner();
  EXPECT_FALSE(network().screen().bannerVisible);
}

TEST_F(AdapterTest, AFailedInterstitialLoadIsLoggedAndRaisedOnlyWithASubscriber) {
  platform::DeviceProfile profile = QuickAds();
  // With a fill of 0 the load fails. This profile replaces the one from SetUp, adapters included.
  profile.ads.interstitial.fill = 0;
  Install(profile);
  AdmobManager::InterAdunit() = "own-inter-unit";
  AdmobManager::RequestInterstitial();
  RunGameSeconds(0.2);
  EXPECT_FALSE(log->Contains("Load error string: "));

  std::vector<std::string> raised;
  // The handler can run on a network thread. RunGameSeconds waits for delivery after each frame,
  // so the failure has been pushed before the vector is read.
  std::mutex mutex;
  AdmobManager::OnInterstitialFailedEvent().Add([&](std::string ad, std::string error) {
    std::lock_guard lock(mutex);
    raised.push_back(ad + " | " + error);
  });
  AdmobManager::RequestInterstitial();
  RunGameSeconds(0.2);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_THAT(raised[0], testing::StartsWith("InterstitialAd(own-inter-unit) | Code: 3, Message: No fill."));
  EXPECT_TRUE(log->Contains("Load error string: Code: 3, Message: No fill."));
  EXPECT_THAT(LogText(), testing::HasSubstr("Response info: Response ID: sim-2, Mediation adapter: none"));
}

TEST_F(AdapterTest, ShowingWhatIsNotLoadedStartsALoadInstead) {
  AdmobManager::InterAdunit() = "inter";
  AdmobManager::RvAdunit() = "rv";
  AdmobManager::ShowInterstitial();
  AdmobManager::ShowRewardedAd();
  EXPECT_EQ(NetworkCalls("CreateInterstitial(inter)"), 1);
  EXPECT_EQ(NetworkCalls("CreateRewarded(rv)"), 1);
  EXPECT_EQ(NetworkCalls("InterstitialAd.Show("), 0);
}

TEST_F(AdapterTest, RemovingASubscriberWaitsForItsCallOnANetworkThread) {
  AdmobManager::RvAdunit() = "ca-app-pub-3940256099942544/5224354917";
  // With delivery awaited, a frame would wait for the handler to finish and Remove would never
  // meet a running call.
  network().SetDeliveryAwaited(false);
  std::atomic<bool> inside = false, finished = false;
  const auto id = AdmobManager::OnRewardedVideoLoadedEvent().Add([&](std::string) {
    inside = true;
    // The sleep holds the handler open so that Remove is called in the middle of it; a Remove that
    // did not wait would return with finished still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    finished = true;
  });
  AdmobManager::CreateAndLoadRewardedAd();
  for (int f = 0; f < 10; ++f) world().Frame();  // the load is released, and not awaited
  // This bound is real time, so a load that never arrives fails the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!inside && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(inside);
  AdmobManager::OnRewardedVideoLoadedEvent().Remove(id);
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace services_test
