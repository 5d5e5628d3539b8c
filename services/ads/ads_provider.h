// AdsProvider: the advertising facade reached through ServiceProvider::Ads(), and the whole ads
// policy: interstitials on a skip pattern with a minimum delay, rewarded videos with retry
// back-off, game time frozen while an ad covers the screen, the analytics events of each ad, and the
// hand-off of ad network notifications to the main thread.
//
// The policy is written in terms of a few adapter operations (interstitial loaded?, show it, load
// it; the same for rewarded videos; load and destroy the banner). This base has no ad network:
// nothing ever loads, it counts as initialised at once, and every show is refused. The
// network-bound AdsProviderAdmob overrides the adapter operations and the hooks.
//
// Threads: everything runs on the main thread except the notification handlers (OnAdsOpened, ...),
// which may be called on any thread and only queue their work. The queue runs one action per frame
// once the provider is initialised.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "services/ads/ads_settings.h"
#include "services/ads/backoff_timer.h"
#include "services/event.h"

namespace Vantor {

class AdsProvider : public engine::Behaviour {
 public:
  using RVCompletion = std::function<void(bool watched)>;

  ~AdsProvider() override;

  // Raised with RVAvailable when it changes (checked once per frame).
  Event<AdsProvider, bool> RVAvailabilityChanged;
  Event<AdsProvider> InterClosed;  // an interstitial was dismissed
  Event<AdsProvider> AdsOpened;    // an interstitial or rewarded video opened
  Event<AdsProvider> AdsClosed;    // an interstitial or rewarded video closed

  virtual void OptInPersonalizedAds() { _personalizedAds = true; }
  virtual void OptOutPersonalizedAds() { _personalizedAds = false; }
  // A rewarded video is loaded and not yet used.
  virtual bool IsRewardAdsLoaded() { return _rvIsReady; }
  // Starts the network, reads the remote pacing parameters and lets the first interstitial through.
  virtual void Init();
  virtual void ShowBanner() { LoadBanner(); }
  virtual void HideBanner() { DestroyBanner(); }
  // Called by start-up before Init.
  virtual void SetAdUnitsId(std::string inter, std::string rv, std::string banner);
  // True when an interstitial is being shown; every refusal lowers the skip counter.
  virtual bool ShowInter();
  // `onClosed` gets true when a shown video closed (watched or not: the analytics event tells) and
  // false when none could be shown or it failed to play. When none can be shown it runs before
  // this returns. Sends "rv_button_click" in every case.
  virtual void ShowRV(std::string placement, RVCompletion onClosed,
                      std::optional<std::string> rewardType = std::nullopt,
                      std::optional<int> rewardAmount = std::nullopt);

  bool IsInitialized() const { return _isInitialized; }
  // Initialised, online, and a rewarded video ready.
  bool RVAvailable() const;
  bool PersonalizedAds() const { return _personalizedAds; }
  const std::string& InterstitialUnitId() const { return _interUnitId; }
  const std::string& RewardedUnitId() const { return _rvUnitId; }
  const std::string& BannerUnitId() const { return _bannerUnitId; }
  const AdsSettings& settings() const { return _settings; }
  // The pacing state, for the debug panel and tests.
  const std::vector<int>& InterPattern() const { return _frequencies; }
  int InterPatternIndex() const { return _frequenciesIndex; }
  int InterSkipsLeft() const { return _interSkipsLeft; }
  float MinInterDelay() const { return _minInterDelay; }

  // Hands work to the main thread; safe from any thread. The action's result is ignored.
  void AddToActionQueue(std::function<bool()> action);

  static void Register(engine::TypeBuilder<AdsProvider>& type);

 protected:
  void Awake() override;
  void OnDestroy() override;
  // The per-frame step: availability, refetch, and one queued action.
  void Update() override;

  // Hooks. The base is initialised at once, without a network.
  virtual void InitAds() { OnAdsInitialized("true"); }
  virtual void OnAdsInitialized(std::string adUnit);
  virtual void InitBanner();
  virtual void InitInter() { RequestInterstitialAd(); }
  virtual void RequestInterstitialAd();
  virtual void InitRewardedVideo() { RequestRewardedVideo(); }
  virtual void RequestRewardedVideo();

  // Adapter operations; the base has no network, so nothing is ever loaded.
  virtual bool InterstitialLoaded() { return false; }
  virtual void ShowInterstitial() {}
  virtual void LoadInterstitial() {}
  virtual bool RewardedVideoLoaded() { return false; }
  virtual void ShowRewardedVideo() {}
  virtual void LoadRewardedVideo() {}
  virtual void LoadBanner() {}
  virtual void DestroyBanner() {}

  // Notification handlers: any thread; each only queues its work for the main thread.
  void OnAdsOpened(std::string adUnit);
  void OnAdsClosed(std::string adUnit);
  void OnInterstitialLoaded(std::string adUnitId);
  void OnInterstitialFailedEvent(std::string s, std::string s1);
  void OnInterClosed(std::string adUnit);
  void OnRVLoaded(std::string s);
  void OnRVFailedToLoad(std::string adUnitId, std::string errorCode);
  void OnRVReward();
  void OnRVClose(std::string adUnit);
  void OnRewardedVideoFailedToPlayEvent(std::string adUnit, std::string errorMsg);
  // From the connectivity watcher, on the main thread; runs at once.
  void OnInternetAvailabilityChanged(bool available);

  void InitFromRemoteConfig();
  void ParseInterPattern(const std::optional<std::string>& pattern);
  void ResetInterPatternAvailability();
  // Calls every pending completion once, in the order they were added, and forgets them.
  void InvokeRVClosed(bool rewardReceived);
  void CallCompletion(const RVCompletion& completion, bool watched);
  // Sends through ServiceProvider::Analytics(); nothing when there is no locator.
  static void SendAnalytics(std::string_view name);

  AdsSettings _settings;
  float _minInterDelay = 30;
  float _lastShowTime = 0;
  BackoffTimer _interBackoffTimer{2, 2, 60};
  std::vector<int> _frequencies{0, 3};
  int _frequenciesIndex = 0;
  int _interSkipsLeft = 0;
  bool _rewardReceived = false;
  // A rewarded video was asked to show and has neither closed nor failed to play yet.
  bool _rvShowing = false;
  bool _previousRVAvailable = false;
  float _lastRVRequestTime = 0;
  bool _isInitialized = false;
  bool _rvIsReady = false;
  BackoffTimer _rvBackoffTimer{2, 2, 60};
  bool _rvFailedToLoadRetryIsRunning = false;
  float _timeScaleWhenAdsOpened = 0;
  static constexpr float rvRefetchTime = 90;  // seconds of real time

 private:
  engine::Routine OnInterstitialFailedToLoad(std::string adUnitId, std::string errorCode);
  engine::Routine OnRVFailedToLoadRoutine(std::string adUnitId, std::string errorCode);
  void CloseRV();
  void LogRefusedInterstitial(std::string_view reason) const;
  void Unsubscribe();

  std::vector<RVCompletion> RVClosed;  // pending completions of ShowRV
  std::mutex _actionQueueLock;
  std::deque<std::function<bool()>> _actionQueue;  // guarded by _actionQueueLock

  bool _personalizedAds = false;
  std::string _interUnitId;
  std::string _rvUnitId;
  std::string _bannerUnitId;
  std::optional<engine::ListenerId> _internetListener;
  std::optional<engine::ListenerId> _fetchListener;
};

}  // namespace Vantor
