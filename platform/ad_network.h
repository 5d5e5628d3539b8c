// The ad network SDK: initialisation with a status per mediation adapter, consent calls to the
// mediation networks, and banner, interstitial and rewarded ad objects with their notifications.
// Fill, load latency, failure codes, rewards and how long a shown ad stays open come from the
// device profile's "ads" section; the published test ad units always fill.
//
// Notifications arrive on the network's own threads, as a real network's do: a handler must hand
// its work to the main thread itself, and must never wait for the main thread. Time is the device
// clock's, which belongs to the main thread, so a notification is released at the first
// MainThreadQueue::Drain() at which it is due and then delivered on one of the network's threads;
// that drain waits for the delivery (see SetDeliveryAwaited), so a run on the virtual clock repeats
// exactly. Each ad object keeps to one thread, so its own notifications arrive in order (opening
// before reward before closed).
//
//   auto ad = device.adNetwork().CreateRewarded(unitId);
//   ad->OnAdLoaded += [](const std::string& sender) { ... };   // on a network thread
//   ad->LoadAd(platform::AdRequest::Builder().Build());
//   ...
//   ad->Destroy();  // no handler of `ad` runs after this returns
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ad_network_event.h"
#include "platform/clock.h"
#include "platform/device_profile.h"
#include "platform/network.h"
#include "platform/recording.h"

namespace platform {

// Ad-unit ids beginning with this are the network's published test units; they always fill.
inline constexpr std::string_view kTestAdUnitPrefix = "ca-app-pub-3940256099942544/";
bool IsTestAdUnit(std::string_view adUnitId);

// Error codes of load and show failures.
enum AdErrorCode : int {
  kErrorInternal = 0,
  kErrorInvalidRequest = 1,
  kErrorNetwork = 2,
  kErrorNoFill = 3,
};
std::string_view AdErrorMessage(int code);

struct AdError {
  int code = kErrorInternal;
  std::string message;
  std::string domain = "hushwing.simulated-ads";
  std::string ToString() const;  // "Code: 3, Message: No fill., Domain: hushwing.simulated-ads"
};

// Which mediation network answered a request, and how long it took.
struct ResponseInfo {
  std::string responseId;
  std::string mediationAdapter;  // empty when no network answered
  int latencyMillis = 0;
  std::string ToString() const;
};

struct LoadAdError : AdError {
  ResponseInfo responseInfo;
  std::string ToString() const;  // the error followed by its response information
};

struct Reward {
  std::string type;
  double amount = 0;
};

struct AdapterStatus {
  AdapterState state = AdapterState::NotReady;
  std::string description;
  int latencyMillis = 0;
};

// The initialisation completion's argument: one status per mediation adapter, in profile order.
struct InitializationStatus {
  std::vector<std::pair<std::string, AdapterStatus>> adapters;
};

// A request's targeting: none here beyond the defaults.
struct AdRequest {
  class Builder;
  std::vector<std::string> keywords;
};

class AdRequest::Builder {
 public:
  Builder& AddKeyword(std::string keyword) {
    keywords_.push_back(std::move(keyword));
    return *this;
  }
  AdRequest Build() const { return AdRequest{keywords_}; }

 private:
  std::vector<std::string> keywords_;
};

struct AdSize {
  static constexpr int kFullWidth = -1;  // the screen's width
  int width = 320;
  int height = 50;
  static AdSize Banner() { return {320, 50}; }
  static AdSize SmartBanner() { return {kFullWidth, 50}; }
  // The anchored adaptive banner for portrait screens: as wide as asked, with a height that grows
  // with the width (50 to 90).
  static AdSize PortraitAnchoredAdaptive(int width);
  friend bool operator==(const AdSize&, const AdSize&) = default;
};

enum class AdPosition { Top, Bottom };

enum class AdFormat { Banner, Interstitial, Rewarded };
std::string_view AdFormatName(AdFormat format);  // "banner", "interstitial", "rewarded"

namespace detail {
struct AdNetworkCore;
struct AdState;
}  // namespace detail

// What all three ad kinds share: an ad unit, a load, destruction and the load notifications.
// Operations are meant for the main thread; notifications come on the network's threads.
class AdObject : public std::enable_shared_from_this<AdObject> {
 public:
  virtual ~AdObject();
  AdObject(const AdObject&) = delete;
  AdObject& operator=(const AdObject&) = delete;

  // The first argument of every notification is the reporting ad's text form, ToString().
  ThreadSafeEvent<const std::string&> OnAdLoaded;
  ThreadSafeEvent<const std::string&, const LoadAdError&> OnAdFailedToLoad;
  ThreadSafeEvent<const std::string&> OnAdOpening;
  ThreadSafeEvent<const std::string&> OnAdClosed;

  // Starts a load; a load still in flight is superseded and never reports.
  void LoadAd(const AdRequest& request);
  bool IsLoaded() const;
  // Cancels what is pending and removes every handler, waiting for any that runs on a network
  // thread: after this returns none of this ad's handlers runs. Later calls do nothing.
  void Destroy();
  bool destroyed() const;

  AdFormat format() const;
  const std::string& adUnitId() const;
  std::string ToString() const;  // "InterstitialAd(<unit>)"

 protected:
  explicit AdObject(std::unique_ptr<detail::AdState> state);
  virtual void RemoveAllHandlers();
  friend struct detail::AdNetworkCore;
  friend class AdNetwork;
  std::unique_ptr<detail::AdState> state_;
};

class BannerView final : public AdObject {
 public:
  AdSize size() const;
  AdPosition position() const;

 private:
  friend struct detail::AdNetworkCore;
  using AdObject::AdObject;
};

// Interstitials and rewarded ads: shown full screen until closed.
class FullScreenAd : public AdObject {
 public:
  ThreadSafeEvent<const std::string&, const AdError&> OnAdFailedToShow;

  // Shows a loaded ad; it then stays open for the profile's showSeconds (or until CloseShownAd).
  // An ad that is not loaded, or a second full-screen ad, fails to show.
  void Show();
  // From a successful Show until the ad has closed. Destroying an ad that is showing takes it off
  // the screen without a closed notification, so callers keep such an ad until it has closed.
  bool isShowing() const;

 protected:
  using AdObject::AdObject;
  void RemoveAllHandlers() override;
};

class InterstitialAd final : public FullScreenAd {
 private:
  friend struct detail::AdNetworkCore;
  using FullScreenAd::FullScreenAd;
};

class RewardedAd final : public FullScreenAd {
 public:
  // Before OnAdClosed, when the video was watched to its end and the profile grants the reward.
  ThreadSafeEvent<const std::string&, const Reward&> OnUserEarnedReward;

 private:
  friend struct detail::AdNetworkCore;
  using FullScreenAd::FullScreenAd;
  void RemoveAllHandlers() override;
};

// Consent and start-up calls of the mediation networks; the state is readable for tests.
class AppLovinMediation {
 public:
  void SetHasUserConsent(bool consent);
  void Initialize();
  bool hasUserConsent() const;
  bool initialized() const;

 private:
  friend class AdNetwork;
  explicit AppLovinMediation(detail::AdNetworkCore& core) : core_(core) {}
  detail::AdNetworkCore& core_;
};

class AdColonyMediation {
 public:
  void SetGDPRRequired(bool required);
  void SetGDPRConsentString(std::string consent);
  bool gdprRequired() const;
  std::string gdprConsentString() const;

 private:
  friend class AdNetwork;
  explicit AdColonyMediation(detail::AdNetworkCore& core) : core_(core) {}
  detail::AdNetworkCore& core_;
};

class ThirdNetworkMediation {
 public:
  void SetGDPRConsent(bool consent);
  bool gdprConsent() const;

 private:
  friend class AdNetwork;
  explicit ThirdNetworkMediation(detail::AdNetworkCore& core) : core_(core) {}
  detail::AdNetworkCore& core_;
};

// What is on screen, for the desktop player's overlay.
struct AdScreen {
  bool bannerVisible = false;
  AdSize bannerSize;
  bool fullScreenOpen = false;
  AdFormat fullScreenFormat = AdFormat::Interstitial;
  std::string fullScreenAdUnit;
  double closesAt = 0;  // clock seconds at which the open ad closes by itself
};

class AdNetwork {
 public:
  // `now`, `network` and `events` must outlive the network. Starts the network's threads.
  AdNetwork(const AdsProfile& profile, const Clock& now, const Network& network, EventsWriter& events, uint32_t seed);
  // Drops pending notifications uncalled and joins the threads; ad objects still held elsewhere
  // then do nothing.
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  // Completes on a network thread after the profile's initSeconds with each adapter's status.
  void Initialize(std::function<void(const InitializationStatus&)> done);
  void SetiOSAppPauseOnBackground(bool pause);
  bool iOSAppPauseOnBackground() const;
  // The chance that a later load of this format fills (the profile's "fill"), from 0 to 1.
  void SetFill(AdFormat format, double fill);

  std::shared_ptr<BannerView> CreateBanner(std::string adUnitId, AdSize size, AdPosition position);
  std::shared_ptr<InterstitialAd> CreateInterstitial(std::string adUnitId);
  std::shared_ptr<RewardedAd> CreateRewarded(std::string adUnitId);

  AppLovinMediation& appLovin() { return appLovin_; }
  AdColonyMediation& adColony() { return adColony_; }
  ThirdNetworkMediation& thirdNetwork() { return thirdNetwork_; }

  AdScreen screen() const;
  // Closes the open full-screen ad now, as the player's close button does. A rewarded video closed
  // before its end grants no reward. False when no ad is open.
  bool CloseShownAd();

  // Blocks until every notification released so far has been delivered.
  void WaitUntilDelivered();
  // True (the default): each drain returns only once the notifications it released have been
  // delivered. False: they run alongside the main loop, as late as the threads get to them.
  void SetDeliveryAwaited(bool awaited);

  // "Initialize()", "SetiOSAppPauseOnBackground(True)", "SetFill(Interstitial, 0.5)", "CreateBanner(<unit>, 320x50,
  // Bottom)", "CreateInterstitial(<unit>)", "CreateRewarded(<unit>)", "<Kind>.LoadAd(<unit>)",
  // "<Kind>.Show(<unit>)", "<Kind>.Destroy(<unit>)", "CloseShownAd()", "AppLovin.SetHasUserConsent(True)",
  // "AppLovin.Initialize()", "AdColony.SetGDPRRequired(True)", "AdColony.SetGDPRConsentString(1)",
  // "ThirdNetwork.SetGDPRConsent(True)"; <Kind> is BannerView, InterstitialAd or RewardedAd.
  const CallLog& calls() const;

  // Events written (service "ad_network"): "initialize", "initialized" {adapter: state}, and per ad
  // {"format", "adUnit"} plus: "load", "loaded", "failed_to_load" {code, message}, "opened",
  // "failed_to_show" {code, message}, "earned_reward" {type, amount}, "closed", "destroyed".

 private:
  std::shared_ptr<detail::AdNetworkCore> core_;
  AppLovinMediation appLovin_;
  AdColonyMediation adColony_;
  ThirdNetworkMediation thirdNetwork_;
};

}  // namespace platform
