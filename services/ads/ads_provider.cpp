/*
 * Decides when ads may be shown and carries ad notifications over to the main thread. Init starts
 * the network through InitAds; OnAdsInitialized then requests the first ads and opens the gate
 * that Update and the show methods check. Each frame Update reports rewarded availability,
 * refetches if needed and runs one queued action. Closing actions restart the interstitial pacing,
 * answer waiting completions and request the next ad, while failed loads come back through
 * back-off coroutines.
 */
#include "services/ads/ads_provider.h"

#include <climits>
#include <cmath>

#include "engine/core/log.h"
#include "platform/device.h"
#include "services/global_constants.h"
#include "services/internet_checker.h"
#include "services/remote_config/remote_number.h"
#include "services/service_provider.h"
#include "services/settings_record.h"

// Has to be declared before Register uses AdsSettings as a field, since C++ does not allow a
// specialization after the first use that would instantiate it.
template <>
struct engine::FieldTraits<Vantor::AdsSettings> : Vantor::SettingsRecordTraits<Vantor::AdsSettings> {};

namespace Vantor {

namespace {

// The ads' trace in the events output, beside the analytics events: what the policy refused.
void WritePolicyEvent(std::string_view name, const nlohmann::ordered_json& params) {
  platform::Device::Current().events().Write("ads_policy", name, params);
}

}  // namespace

AdsProvider::~AdsProvider() { Unsubscribe(); }

// InitBanner consults these settings, so the deployment's values have to be in place before Init.
void AdsProvider::Awake() { _settings.ApplyDeployment(platform::Device::Current().deployment()); }

void AdsProvider::OnDestroy() { Unsubscribe(); }

// Reached from both OnDestroy and the destructor; emptying the optional makes the second call do
// nothing.
void AdsProvider::Unsubscribe() {
  if (_internetListener) InternetChecker::RemoveInternetAvailabilityChanged(*_internetListener);
  _internetListener.reset();
}

void AdsProvider::SetAdUnitsId(std::string inter, std::string rv, std::string banner) {
  _interUnitId = std::move(inter);
  _rvUnitId = std::move(rv);
  _bannerUnitId = std::move(banner);
}

// Readiness here is the flag kept by the queued notifications, so it can trail the adapter by some
// frames. ShowRV asks the adapter itself before showing.
bool AdsProvider::RVAvailable() const { return _isInitialized && InternetChecker::InternetAvailable() && _rvIsReady; }

void AdsProvider::AddToActionQueue(std::function<bool()> action) {
  std::lock_guard lock(_actionQueueLock);
  _actionQueue.push_back(std::move(action));
}

void AdsProvider::SendAnalytics(std::string_view name) {
  if (AnalyticsProvider* analytics = ServiceProvider::Analytics()) analytics->SendEvent(name);
}

// ---------------------------------------------------------------------------------------------
// Start-up and the per-frame step

void AdsProvider::Init() {
  InitAds();
  InitFromRemoteConfig();
  // Backdated by the whole delay so the first interstitial need not wait. With time 5 and a delay
  // of 30 this stores -25, and ShowInter passes at any time later than 5.
  _lastShowTime = engine::Time::time() - _minInterDelay;
  BaseRemoteConfigProvider* remote = ServiceProvider::RemoteConfig();
  // The values read above may be from before the fetch, so they are read again when it completes.
  // The Ref turns the callback into a no-op if this provider is gone by then.
  if (remote && !remote->FetchCompleted()) {
    engine::Ref<AdsProvider> self(this);
    remote->FetchComplete.Add([self] {
      if (self) self->InitFromRemoteConfig();
    });
  }
}

void AdsProvider::OnAdsInitialized(std::string) {
  InitBanner();
  InitInter();
  InitRewardedVideo();
  // Guards against a second subscription if initialisation is reported again.
  if (!_internetListener) {
    engine::Ref<AdsProvider> self(this);
    _internetListener = InternetChecker::AddInternetAvailabilityChanged([self](bool available) {
      if (self) self->OnInternetAvailabilityChanged(available);
    });
  }
  // Set last: until then Update runs no queued actions, so early notifications wait in the queue,
  // and connectivity changes are ignored.
  _isInitialized = true;
}

void AdsProvider::Update() {
  if (!_isInitialized) return;
  const bool available = RVAvailable();
  // Only a change is announced, and the stored value is updated first, so a subscriber that throws
  // or re-enters does not cause a repeat.
  if (available != _previousRVAvailable) {
    _previousRVAvailable = available;
    RVAvailabilityChanged.Invoke(available);
  }
  // Backs up the retry coroutine: online with no ready video, a request made at 100 s is repeated
  // after 190 s. Real time is used because game time stands still while an ad is open.
  if (!available && InternetChecker::InternetAvailable() &&
      engine::Time::realtimeSinceStartup() - _lastRVRequestTime > rvRefetchTime) {
    engine::Debug::LogWarning("RV Refetch from Update!");
    RequestRewardedVideo();
  }
  std::function<bool()> action;
  {
    std::lock_guard lock(_actionQueueLock);
    // One action per frame, in arrival order, so an open and a close queued together take effect
    // in separate frames.
    if (_actionQueue.empty()) return;
    action = std::move(_actionQueue.front());
    _actionQueue.pop_front();
  }
  action();  // outside the lock: the action may queue more work
}

// ---------------------------------------------------------------------------------------------
// Remote parameters

void AdsProvider::InitFromRemoteConfig() {
  BaseRemoteConfigProvider* remote = ServiceProvider::RemoteConfig();
  std::optional<std::string> pattern, delay;
  if (remote) {
    pattern = remote->GetParameter(GlobalConstants::InterstitialPattern);
    delay = remote->GetParameter(GlobalConstants::MinInterDelay);
  }
  ParseInterPattern(pattern);
  std::optional<float> parsed = delay ? ParseRemoteNumber<float>(*delay) : std::nullopt;
  // A missing or unreadable delay becomes 0, not the field's initial 30, so only the skip pattern
  // then holds interstitials back.
  _minInterDelay = parsed.value_or(0.0f);
  if (!parsed) engine::Debug::LogError("Was not able to parse _minInterDelay parameter");
}

// Reads numbers separated by semicolons and drops unreadable pieces: "1;x;4" gives 1 and 4. An
// absent pattern leaves the current one in force.
void AdsProvider::ParseInterPattern(const std::optional<std::string>& pattern) {
  if (!pattern) return;
  std::vector<int> numbers;
  std::string_view rest = *pattern;
  while (true) {
    const size_t cut = rest.find(';');
    if (std::optional<int> n = ParseRemoteNumber<int>(rest.substr(0, cut)))
      numbers.push_back(*n);
    else
      engine::Debug::LogError("Was not able to parse InterstitialPattern value");
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  // Two numbers are the minimum because the index wraps to 1, not 0.
  if (numbers.size() < 2) return;
  _frequencies = std::move(numbers);
  _frequenciesIndex = 0;
  _interSkipsLeft = _frequencies[0];
}

// ---------------------------------------------------------------------------------------------
// Interstitials

bool AdsProvider::ShowInter() {
  // Returns before the counter is touched, so calls made too early use up no skips.
  if (!_isInitialized) {
    LogRefusedInterstitial("not_initialized");
    return false;
  }
  const bool delayOver = engine::Time::time() > _lastShowTime + _minInterDelay;
  const bool online = InternetChecker::InternetAvailable();
  // Picks the first obstacle in this order; "not_loaded" remains only when delay, pattern and
  // connectivity all allow an ad.
  std::string_view reason = !delayOver ? "delay" : _interSkipsLeft > 0 ? "pattern" : !online ? "offline" : "not_loaded";
  if (delayOver && _interSkipsLeft <= 0 && online) {
    if (InterstitialLoaded()) {
      SendAnalytics("interstitial_requested_to_be_shown");
      ShowInterstitial();
      return true;
    }
    // Starts a load so a later call can succeed; this call still counts as refused.
    RequestInterstitialAd();
  }
  if (_interSkipsLeft > INT_MIN) --_interSkipsLeft;  // refusals for any reason push it below 0
  // Logged after the decrement. Starting from 3 skips, three refusals log 2, 1 and 0, and the
  // fourth call passes the pattern check.
  LogRefusedInterstitial(reason);
  return false;
}

void AdsProvider::LogRefusedInterstitial(std::string_view reason) const {
  nlohmann::ordered_json params;
  params["reason"] = reason;
  params["skipsLeft"] = _interSkipsLeft;
  WritePolicyEvent("interstitial_refused", params);
}

void AdsProvider::RequestInterstitialAd() {
  // A loaded interstitial is kept, so callers can ask without checking first.
  if (!InterstitialLoaded()) LoadInterstitial();
}

// Runs when an interstitial or a rewarded video closes, and restarts the delay. The index moves on
// only if the skips were used up; otherwise the same count is refilled. The first entry is used
// once: "1;2;4" gives 1, 2, 4, 2, 4, and the initial {0, 3} gives 0, then 3 each time.
void AdsProvider::ResetInterPatternAvailability() {
  _lastShowTime = engine::Time::time();
  if (_interSkipsLeft <= 0) {
    ++_frequenciesIndex;
    if (_frequenciesIndex >= int(_frequencies.size())) _frequenciesIndex = 1;
  }
  _interSkipsLeft = _frequencies[_frequenciesIndex];
}

// The strings are taken by value so they live in the coroutine across its wait. A successful load
// resets the back-off timer.
engine::Routine AdsProvider::OnInterstitialFailedToLoad(std::string, std::string errorCode) {
  engine::Debug::Log("Interstitial Failed To Load, error code: " + errorCode);
  co_await engine::WaitForSeconds(_interBackoffTimer.GetSecondsAndIncrease());
  RequestInterstitialAd();
}

void AdsProvider::InitBanner() {
  if (!_settings.BannerDisabled()) LoadBanner();
}

// ---------------------------------------------------------------------------------------------
// Rewarded videos

void AdsProvider::ShowRV(std::string placement, RVCompletion onClosed, std::optional<std::string> rewardType,
                         std::optional<int> rewardAmount) {
  bool wasAvailable = false;
  std::string_view refusal;
  if (_rvShowing) {
    // A second tap while a video is on its way: this call alone hears "not watched", at once;
    // the completions waiting for that video hear how it ends.
    refusal = "showing";
    if (onClosed) CallCompletion(onClosed, false);
  } else {
    if (onClosed) RVClosed.push_back(std::move(onClosed));
    // Cleared for each new attempt, so a reward from an earlier video is not reported for this
    // one.
    _rewardReceived = false;
    if (_isInitialized && InternetChecker::InternetAvailable()) {
      if (RewardedVideoLoaded()) {
        wasAvailable = true;
        // Set before the adapter call, so a ShowRV made from inside it is refused as "showing".
        _rvShowing = true;
        ShowRewardedVideo();
      } else {
        refusal = "not_loaded";
        InvokeRVClosed(false);
      }
      // Either the video has just been used or the flag was out of date; the next load
      // notification sets it again.
      _rvIsReady = false;
    } else {
      refusal = _isInitialized ? "offline" : "not_initialized";
      InvokeRVClosed(false);
    }
  }

  // Sent after any immediate completion has run. The availability value is true only when this
  // call started a video, so a second tap during one reports false.
  EventPayload payload{{"placement", placement}, {"rv_was_available", engine::ToString(wasAvailable)}};
  if (rewardType) payload.emplace_back("reward_type", *rewardType);
  if (rewardAmount) payload.emplace_back("reward_amount", int64_t{*rewardAmount});
  if (AnalyticsProvider* analytics = ServiceProvider::Analytics()) analytics->SendEvent("rv_button_click", payload);
  if (!refusal.empty()) {
    nlohmann::ordered_json params;
    params["placement"] = placement;
    params["reason"] = refusal;
    WritePolicyEvent("rewarded_refused", params);
  }
}

void AdsProvider::InvokeRVClosed(bool rewardReceived) {
  // Taken out first: a completion that calls ShowRV adds to the next report, never to this one,
  // so no completion runs twice or is dropped.
  std::vector<RVCompletion> completions = std::move(RVClosed);
  RVClosed.clear();
  for (auto& completion : completions) CallCompletion(completion, rewardReceived);
}

void AdsProvider::CallCompletion(const RVCompletion& completion, bool watched) {
  try {
    completion(watched);
  } catch (const std::exception& e) {
    engine::Debug::LogException(e, this);  // the others still get their call
  }
}

void AdsProvider::RequestRewardedVideo() {
  if (RewardedVideoLoaded()) return;
  // Stamped only when a load is really started, which is what the refetch interval in Update
  // measures from.
  _lastRVRequestTime = engine::Time::realtimeSinceStartup();
  LoadRewardedVideo();
}

engine::Routine AdsProvider::OnRVFailedToLoadRoutine(std::string, std::string errorCode) {
  engine::Debug::Log("RV Failed To Load, error code: " + errorCode);
  _rvIsReady = false;
  // One retry waits at a time. A failure from Update's refetch during the wait is logged but
  // starts no second chain.
  if (_rvFailedToLoadRetryIsRunning) co_return;
  _rvFailedToLoadRetryIsRunning = true;
  co_await engine::WaitForSeconds(_rvBackoffTimer.GetSecondsAndIncrease());
  // Cleared before the request, so a failure of that request can schedule the next retry.
  _rvFailedToLoadRetryIsRunning = false;
  RequestRewardedVideo();
}

// The order matters: the showing flag drops first so a completion may call ShowRV again, and the
// analytics event goes out before the completions because ShowRV clears _rewardReceived.
void AdsProvider::CloseRV() {
  _rvShowing = false;
  engine::Debug::Log(engine::Format("AdsProvider OnRVClose _rewardReceived : {0}", _rewardReceived));
  SendAnalytics(_rewardReceived ? "rewarded_video_closed_reward" : "rewarded_video_closed_no_reward");
  ResetInterPatternAvailability();
  InvokeRVClosed(true);  // a shown video that closed counts as watched; the event above tells
  RequestRewardedVideo();
}

// ---------------------------------------------------------------------------------------------
// Notification handlers: queue only

void AdsProvider::OnAdsOpened(std::string) {
  AddToActionQueue([this] {
    // A single saved value, so each opening has to be matched by its closing before the next one.
    // Subscribers run with time already stopped.
    _timeScaleWhenAdsOpened = engine::Time::timeScale();
    engine::Time::set_timeScale(0);
    AdsOpened.Invoke();
    return true;
  });
}

void AdsProvider::OnAdsClosed(std::string) {
  AddToActionQueue([this] {
    // Restored before the event, so subscribers see game time running again.
    engine::Time::set_timeScale(_timeScaleWhenAdsOpened);
    AdsClosed.Invoke();
    return true;
  });
}

void AdsProvider::OnInterstitialLoaded(std::string) {
  AddToActionQueue([this] {
    _interBackoffTimer.Reset();
    return true;
  });
}

// The coroutine is started from the queue, not here, because this handler may be on a network
// thread. The texts are moved into the action to outlive the call.
void AdsProvider::OnInterstitialFailedEvent(std::string s, std::string s1) {
  AddToActionQueue([this, s = std::move(s), s1 = std::move(s1)] {
    StartCoroutine(OnInterstitialFailedToLoad(s, s1));
    return true;
  });
}

void AdsProvider::OnInterClosed(std::string) {
  AddToActionQueue([this] {
    SendAnalytics("interstitial_dismissed");
    // Done before InterClosed, so a subscriber that calls ShowInter meets the new skip count and
    // delay.
    ResetInterPatternAvailability();
    InterClosed.Invoke();
    RequestInterstitialAd();
    return true;
  });
}

void AdsProvider::OnRVLoaded(std::string) {
  AddToActionQueue([this] {
    _rvIsReady = true;
    _rvBackoffTimer.Reset();
    return true;
  });
}

void AdsProvider::OnRVFailedToLoad(std::string adUnitId, std::string errorCode) {
  AddToActionQueue([this, adUnitId = std::move(adUnitId), errorCode = std::move(errorCode)] {
    StartCoroutine(OnRVFailedToLoadRoutine(adUnitId, errorCode));
    return true;
  });
}

// Has to be queued ahead of the close to count for that video. It affects only which analytics
// event CloseRV sends; the completions get true either way.
void AdsProvider::OnRVReward() {
  AddToActionQueue([this] {
    _rewardReceived = true;
    return true;
  });
}

void AdsProvider::OnRVClose(std::string) {
  AddToActionQueue([this] {
    CloseRV();
    return true;
  });
}

// Unlike a close, this tells the completions false and leaves the interstitial pacing alone.
void AdsProvider::OnRewardedVideoFailedToPlayEvent(std::string, std::string errorMsg) {
  AddToActionQueue([this, errorMsg = std::move(errorMsg)] {
    engine::Debug::LogError("RV Failed To Play, error code: " + errorMsg);
    _rvIsReady = false;
    _rvShowing = false;
    InvokeRVClosed(false);
    RequestRewardedVideo();
    return true;
  });
}

// Acts only on coming online. Loaded ads are kept by the request methods, while the banner, unless
// disabled, is loaded anew each time.
void AdsProvider::OnInternetAvailabilityChanged(bool available) {
  if (!available || !_isInitialized) return;
  RequestInterstitialAd();
  RequestRewardedVideo();
  InitBanner();
}

// The method pointers refer to virtual functions, so calls through them reach a derived provider's
// overrides.
void AdsProvider::Register(engine::TypeBuilder<AdsProvider>& type) {
  type.Field("_settings", &AdsProvider::_settings)
      .Method("ShowBanner", &AdsProvider::ShowBanner)
      .Method("HideBanner", &AdsProvider::HideBanner);
}

HUSHWING_COMPONENT(AdsProvider) { AdsProvider::Register(type); }

}  // namespace Vantor
