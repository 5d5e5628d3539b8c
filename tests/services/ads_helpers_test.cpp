/*
 * Covers the small components built around the ads services: the behaviour that enables a reward
 * button, the sample callers and the standalone AdManager. Tests that need the provider call Start
 * first, while the others add components to a bare world to see how they manage alone. Results are
 * read from the button, the log and the network's recorded calls.
 */
#include "ads_fixture.h"
#include "services/ads/ad_helpers.h"

namespace services_test {
namespace {

using Vantor::InternetChecker;

class AdHelpersTest : public AdsTest {
 protected:
  engine::Button& MakeRewardButton() {
    engine::GameObject& object = engine::GameObject::Create("RewardButton");
    auto& button = object.AddComponent<engine::Button>();
    // Adding this behaviour sets the button's state at once, without a frame, so the Button has to
    // be on the object already.
    object.AddComponent<Vantor::ButtonActiveBehaviour>();
    return button;
  }
};

TEST_F(AdHelpersTest, TheRewardButtonFollowsAvailabilityWithinAPollOfGameTime) {
  Start();
  ASSERT_TRUE(RunUntil([&] { return ads().IsRewardAdsLoaded(); }));
  engine::Button& button = MakeRewardButton();
  EXPECT_TRUE(button.interactable);  // right on enabling

  device().network().SetReachability(platform::Reachability::NotReachable);
  ASSERT_TRUE(RunUntil([] { return !InternetChecker::InternetAvailable(); }));
  const double fell = engine::Time::timeAsDouble();
  ASSERT_TRUE(RunUntil([&] { return !button.interactable; }));
  // The worst case is one full 0.2 s poll interval plus the frame that notices it, about 0.217 s,
  // with a little room for rounding.
  EXPECT_LE(engine::Time::timeAsDouble() - fell, 0.2 + 1.0 / 60 + 1e-6);

  // While the game is paused the polls stand still, connectivity or not.
  engine::Time::set_timeScale(0);
  GoOnline();
  // Connectivity is already back, but at time scale 0 these frames add no game time, so no poll
  // comes due.
  RunFrames(120);
  EXPECT_FALSE(button.interactable);
  engine::Time::set_timeScale(1);
  // Just over one poll interval, enough for a single poll after the game resumes.
  RunGameSeconds(0.21);
  EXPECT_TRUE(button.interactable);
}

TEST_F(AdHelpersTest, TheRewardButtonStaysOffWithoutAServiceLocator) {
  // Start is not called, so there is no ads provider to ask, neither on enabling nor in the polls
  // during the frames below.
  engine::Button& button = MakeRewardButton();
  RunFrames(30);
  EXPECT_FALSE(button.interactable);
}

TEST_F(AdHelpersTest, TheSampleCompletionLogsWhateverItsFlag) {
  Start();
  auto& sample = engine::GameObject::Create("Sample").AddComponent<Vantor::AdsSample>();
  sample.ShowRV();  // nothing loaded yet: false at once
  EXPECT_EQ(CountLogs([](const std::string& m) { return m == "The RV is watched"; }), 1);
  ASSERT_TRUE(RunUntil([&] { return ads().IsRewardAdsLoaded(); }));
  sample.ShowRV();  // shown and closed: true
  ASSERT_TRUE(RunUntil([&] { return CountLogs([](const std::string& m) { return m == "The RV is watched"; }) == 2; }));

  // Start has already requested a banner, so the test compares with a baseline; the component and
  // ShowBanner add two more without a frame in between.
  const int banners = NetworkCalls("CreateBanner(");
  engine::GameObject::Create("Banner").AddComponent<Vantor::_banad>();
  sample.ShowBanner();
  EXPECT_EQ(NetworkCalls("CreateBanner("), banners + 2);
}

TEST_F(AdHelpersTest, ASecondAdManagerDestroysItsOwnObjectAndTheFirstKeepsItsBanner) {
  auto& first = engine::GameObject::Create("First").AddComponent<Vantor::AdManager>();
  Step();  // Start: the network and the banner
  engine::GameObject& later = engine::GameObject::Create("Later");
  later.AddComponent<Vantor::AdManager>();
  // The reference turns false once the object is destroyed, so it can be tested after the step
  // where a plain pointer would dangle.
  engine::Ref<engine::GameObject> laterRef(&later);
  Step();
  EXPECT_FALSE(laterRef);
  EXPECT_EQ(Vantor::AdManager::instance(), &first);
  ASSERT_TRUE(first.bannerAd());
  EXPECT_EQ(first.bannerAd()->adUnitId(), "ca-app-pub-3940256099942544/6300978111");
  RunGameSeconds(0.6);
  EXPECT_TRUE(network().screen().bannerVisible);
  first.ShowInterstitial();  // none created: nothing happens
  EXPECT_EQ(NetworkCalls("InterstitialAd.Show("), 0);
}

}  // namespace
}  // namespace services_test
