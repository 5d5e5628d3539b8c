// AdmobManager: the adapter over the ad network. All of its state and operations are static (one
// per process; the component itself does nothing). It initialises the network, forwards consent to
// the mediation networks, creates, loads, shows and destroys the banner, the interstitial and the
// rewarded video, and turns the network's notifications into its own events.
//
// Operations run on the main thread. The events are raised on the network's threads, synchronously,
// subscribers in the order they subscribed; after Remove returns, a subscriber is not running.
#pragma once

#include <memory>
#include <string>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "platform/ad_network.h"

namespace Vantor {

class AdmobManager final : public engine::Behaviour {
 public:
  using Event1 = platform::ThreadSafeEvent<std::string>;
  using Event2 = platform::ThreadSafeEvent<std::string, std::string>;

  // The ad units in use; set before init().
  static std::string& InterAdunit();
  static std::string& RvAdunit();
  static std::string& BannerAdunit();

  static std::shared_ptr<platform::BannerView> bannerView();
  static std::shared_ptr<platform::InterstitialAd> interstitial();
  static std::shared_ptr<platform::RewardedAd> rewardedAd();

  static Event1& AdMobInitialized();  // raised inside init(), on the caller's thread
  static Event1& OnInterstitialLoadedEvent();
  static Event1& OnInterstitialShownEvent();
  static Event1& OnInterstitialDismissedEvent();
  static Event2& OnInterstitialFailedEvent();  // (the ad's text, the error's text)
  static Event1& OnRewardedVideoLoadedEvent();
  static Event1& OnRewardedVideoShownEvent();
  static Event1& OnRewardedVideoClosedEvent();
  static Event1& OnRewardedVideoReceivedRewardEvent();
  static Event2& OnRewardedVideoFailedEvent();
  static Event2& OnRewardedVideoFailedToPlayEvent();

  // Starts the network and reports "initialised" at once, before the network's own completion,
  // which only logs each mediation adapter's state and initialises AppLovin.
  static void init();
  static void GrantConsent();
  static void RevokeConsent();
  static platform::AdRequest CreateAdRequest();

  // A new anchored adaptive banner at the bottom, replacing the one on screen.
  static std::shared_ptr<platform::BannerView> RequestBanner();
  static void DestroyBanner();
  // A new interstitial, replacing the current one, and its load.
  static std::shared_ptr<platform::InterstitialAd> RequestInterstitial();
  static bool isInterReady();
  // Shows a loaded interstitial; otherwise starts a load.
  static void ShowInterstitial();
  static void CreateAndLoadRewardedAd();
  static bool isRewardedReady();
  static void ShowRewardedAd();

  static void Register(engine::TypeBuilder<AdmobManager>& type);

 private:
  struct Shared;
  static Shared& State();
};

}  // namespace Vantor
