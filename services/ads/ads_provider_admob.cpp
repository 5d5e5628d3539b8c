/*
 * Ties the ads policy in AdsProvider to AdmobManager in both directions. Calls go down through
 * short overrides that load, show or query an ad; results come back as adapter events, which
 * subscriptions made in InitAds, InitInter and InitRewardedVideo pass to handlers of this object.
 * Every subscription leaves a remover in _unsubscribe, and both OnDestroy and the destructor run
 * that list.
 */
#include "services/ads/ads_provider_admob.h"

#include "services/ads/admob_manager.h"

namespace Vantor {

namespace {

// The returned closure holds the event by reference and the id by value, so the event must outlive
// it. Dropping the closure does not end the subscription; it has to be called.
template <typename Event, typename Fn>
std::function<void()> Subscribe(Event& event, Fn&& fn) {
  const platform::EventListenerId id = event.Add(std::forward<Fn>(fn));
  return [&event, id] { event.Remove(id); };
}

}  // namespace

// Covers a provider that is destroyed without OnDestroy. After OnDestroy the list is already empty
// and this does nothing.
AdsProviderAdmob::~AdsProviderAdmob() { Unsubscribe(); }

void AdsProviderAdmob::OnDestroy() {
  // The handlers capture a bare this and use inherited methods, so they are removed before the
  // base class tears its part down.
  Unsubscribe();
  AdsProvider::OnDestroy();
}

// Waits for a handler running on a network thread, so none outlives the provider.
void AdsProviderAdmob::Unsubscribe() {
  for (auto& remove : _unsubscribe) remove();
  // Emptying the list makes a second call harmless: each remover runs once.
  _unsubscribe.clear();
}

void AdsProviderAdmob::OptInPersonalizedAds() {
  AdsProvider::OptInPersonalizedAds();
  AdmobManager::GrantConsent();
}

void AdsProviderAdmob::OptOutPersonalizedAds() {
  AdsProvider::OptOutPersonalizedAds();
  AdmobManager::RevokeConsent();
}

// The adapter gets its copies first, because the moves in the last line leave the three strings
// with unspecified contents.
void AdsProviderAdmob::SetAdUnitsId(std::string inter, std::string rv, std::string banner) {
  AdmobManager::BannerAdunit() = banner;
  AdmobManager::RvAdunit() = rv;
  AdmobManager::InterAdunit() = inter;
  AdsProvider::SetAdUnitsId(std::move(inter), std::move(rv), std::move(banner));
}

void AdsProviderAdmob::InitAds() {
  // Raised inside init(), on this thread: the loads start before init() returns.
  _unsubscribe.push_back(
      Subscribe(AdmobManager::AdMobInitialized(), [this](std::string adUnit) { OnAdsInitialized(std::move(adUnit)); }));
  AdmobManager::init();
  // Set only after init() returns, so whatever OnAdsInitialized starts from inside init() runs
  // before this assignment.
  _isInitialized = true;
}

// Each call adds a full set of handlers, so a second call without Unsubscribe in between would
// make every event act twice.
void AdsProviderAdmob::InitInter() {
  // The order matters: an opened or closed notification queues the time-scale work first.
  _unsubscribe.push_back(Subscribe(AdmobManager::OnInterstitialFailedEvent(),
                                   [this](std::string s, std::string s1) { OnInterstitialFailedEvent(s, s1); }));
  _unsubscribe.push_back(
      Subscribe(AdmobManager::OnInterstitialShownEvent(), [this](std::string s) { OnAdsOpened(s); }));
  // A second handler on the shown event, added after the OnAdsOpened one. The queued lambda
  // captures nothing, so the work itself does not depend on the provider or on the event's string.
  _unsubscribe.push_back(Subscribe(AdmobManager::OnInterstitialShownEvent(), [this](std::string) {
    AddToActionQueue([] {
      SendAnalytics("interstitial_shown");
      return true;
    });
  }));
  _unsubscribe.push_back(
      Subscribe(AdmobManager::OnInterstitialDismissedEvent(), [this](std::string s) { OnAdsClosed(s); }));
  _unsubscribe.push_back(
      Subscribe(AdmobManager::OnInterstitialDismissedEvent(), [this](std::string s) { OnInterClosed(s); }));
  _unsubscribe.push_back(
      Subscribe(AdmobManager::OnInterstitialLoadedEvent(), [this](std::string s) { OnInterstitialLoaded(s); }));
  // Requested last, so that even an immediate load result finds its handlers in place.
  RequestInterstitialAd();
}

void AdsProviderAdmob::InitRewardedVideo() {
  _unsubscribe.push_back(Subscribe(AdmobManager::OnRewardedVideoFailedEvent(),
                                   [this](std::string s, std::string s1) { OnRVFailedToLoad(s, s1); }));
  // Failing to play is a separate event from failing to load, and each goes to its own handler.
  _unsubscribe.push_back(Subscribe(AdmobManager::OnRewardedVideoFailedToPlayEvent(),
                                   [this](std::string s, std::string s1) { OnRewardedVideoFailedToPlayEvent(s, s1); }));
  _unsubscribe.push_back(
      Subscribe(AdmobManager::OnRewardedVideoShownEvent(), [this](std::string s) { OnAdsOpened(s); }));
  _unsubscribe.push_back(Subscribe(AdmobManager::OnRewardedVideoShownEvent(), [this](std::string) {
    AddToActionQueue([] {
      SendAnalytics("rewarded_video_shown");
      return true;
    });
  }));
  _unsubscribe.push_back(
      Subscribe(AdmobManager::OnRewardedVideoClosedEvent(), [this](std::string s) { OnAdsClosed(s); }));
  _unsubscribe.push_back(
      Subscribe(AdmobManager::OnRewardedVideoClosedEvent(), [this](std::string s) { OnRVClose(s); }));
  // The reward has its own event, apart from closing: a close notification alone never reaches
  // OnRVReward from here.
  _unsubscribe.push_back(
      Subscribe(AdmobManager::OnRewardedVideoReceivedRewardEvent(), [this](std::string) { OnRVReward(); }));
  _unsubscribe.push_back(
      Subscribe(AdmobManager::OnRewardedVideoLoadedEvent(), [this](std::string s) { OnRVLoaded(s); }));
  RequestRewardedVideo();
}

// The policy calls these overrides without knowing the adapter. The load and show calls return
// nothing; their outcome arrives later through the events subscribed to above.
bool AdsProviderAdmob::InterstitialLoaded() { return AdmobManager::isInterReady(); }
void AdsProviderAdmob::ShowInterstitial() { AdmobManager::ShowInterstitial(); }
void AdsProviderAdmob::LoadInterstitial() { AdmobManager::RequestInterstitial(); }
bool AdsProviderAdmob::RewardedVideoLoaded() { return AdmobManager::isRewardedReady(); }
void AdsProviderAdmob::ShowRewardedVideo() { AdmobManager::ShowRewardedAd(); }
void AdsProviderAdmob::LoadRewardedVideo() { AdmobManager::CreateAndLoadRewardedAd(); }
void AdsProviderAdmob::LoadBanner() { AdmobManager::RequestBanner(); }
void AdsProviderAdmob::DestroyBanner() { AdmobManager::DestroyBanner(); }

void AdsProviderAdmob::Register(engine::TypeBuilder<AdsProviderAdmob>& type) { type.Inherit<AdsProvider>(); }

HUSHWING_COMPONENT(AdsProviderAdmob) { AdsProviderAdmob::Register(type); }

}  // namespace Vantor
