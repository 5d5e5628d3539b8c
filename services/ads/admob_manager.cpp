/*
 * Drives the ad network from one process-wide set of ad units, ad objects and events. A request
 * empties its slot, creates an ad from the current unit id, attaches handlers and only then starts
 * the load. Showing uses the slot's ad if it is loaded and otherwise makes a request, so nothing
 * appears from that call. Handlers capture nothing and find their event through State(), which
 * lets an ad moved to the closing list still report.
 */
#include "services/ads/admob_manager.h"

#include <vector>

#include "engine/core/log.h"
#include "platform/device.h"
#include "engine/core/world.h"

namespace Vantor {

struct AdmobManager::Shared {
  std::string interAdunit;
  std::string rvAdunit;
  std::string bannerAdunit;
  std::shared_ptr<platform::BannerView> bannerView;
  std::shared_ptr<platform::InterstitialAd> interstitial;
  std::shared_ptr<platform::RewardedAd> rewardedAd;
  // Replaced ads that were still on screen: kept, with their handlers, until they have closed, so
  // their closed notification still restores the game's time and completes the rewarded flow.
  std::vector<std::shared_ptr<platform::FullScreenAd>> closing;

  Event1 adMobInitialized;
  Event1 interstitialLoaded, interstitialShown, interstitialDismissed;
  Event2 interstitialFailed;
  Event1 rewardedLoaded, rewardedShown, rewardedClosed, rewardedReward;
  Event2 rewardedFailed, rewardedFailedToPlay;

  // Events are emptied before the ads are destroyed, so a notification raised by Destroy finds no
  // subscriber. Destroy is called explicitly because callers may hold shared copies, which
  // resetting the pointers here would not end.
  void Clear() {
    for (auto* e : {&adMobInitialized, &interstitialLoaded, &interstitialShown, &interstitialDismissed, &rewardedLoaded,
                    &rewardedShown, &rewardedClosed, &rewardedReward})
      e->Clear();
    for (auto* e : {&interstitialFailed, &rewardedFailed, &rewardedFailedToPlay}) e->Clear();
    if (bannerView) bannerView->Destroy();
    if (interstitial) interstitial->Destroy();
    if (rewardedAd) rewardedAd->Destroy();
    for (auto& ad : closing) ad->Destroy();
    bannerView.reset();
    interstitial.reset();
    rewardedAd.reset();
    closing.clear();
    interAdunit.clear();
    rvAdunit.clear();
    bannerAdunit.clear();
  }
};

// The second static makes the reset hook register just once, on the first call. Its lambda needs
// no capture because state has static storage.
AdmobManager::Shared& AdmobManager::State() {
  static Shared state;
  [[maybe_unused]] static const bool hooked = engine::ResetWithWorld([] { state.Clear(); });
  return state;
}

namespace {

platform::AdNetwork& Network() { return platform::Device::Current().adNetwork(); }

// Drops the current ad of a kind before a new one is made. One still on screen is kept until it
// has closed (destroying it would lose its closed notification and leave the game frozen).
template <typename T>
void Retire(std::shared_ptr<T>& slot, std::vector<std::shared_ptr<platform::FullScreenAd>>& closing) {
  // Both full-screen kinds share this list, and it is swept only when either is next requested.
  // Example: A is showing when B is requested, so A is kept here; at the following request A has
  // closed and is destroyed, while B is handled below as the slot's ad.
  std::erase_if(closing, [](const auto& ad) {
    if (ad->isShowing()) return false;
    ad->Destroy();
    return true;
  });
  if (!slot) return;
  if (slot->isShowing())
    closing.push_back(slot);
  else
    slot->Destroy();
  // The closing list holds its own reference, so emptying the slot does not end an ad that is on
  // screen.
  slot.reset();
}

void LogLoadError(const platform::LoadAdError& error) {
  engine::Debug::Log("Load error string: " + error.ToString());
  engine::Debug::Log("Response info: " + error.responseInfo.ToString());
}

}  // namespace

// Returned by reference so callers can assign. The id is read when an ad is created, so a change
// takes effect with the next request.
std::string& AdmobManager::InterAdunit() { return State().interAdunit; }
std::string& AdmobManager::RvAdunit() { return State().rvAdunit; }
std::string& AdmobManager::BannerAdunit() { return State().bannerAdunit; }
// A shared copy, null until a banner is requested and after it is destroyed. Holding it does not
// stop a later request from destroying the banner.
std::shared_ptr<platform::BannerView> AdmobManager::bannerView() { return State().bannerView; }
std::shared_ptr<platform::InterstitialAd> AdmobManager::interstitial() { return State().interstitial; }
std::shared_ptr<platform::RewardedAd> AdmobManager::rewardedAd() { return State().rewardedAd; }

// The event references stay valid for the life of the static state: Clear empties the events but
// never replaces them, so subscribers have to subscribe again after it.
AdmobManager::Event1& AdmobManager::AdMobInitialized() { return State().adMobInitialized; }
AdmobManager::Event1& AdmobManager::OnInterstitialLoadedEvent() { return State().interstitialLoaded; }
AdmobManager::Event1& AdmobManager::OnInterstitialShownEvent() { return State().interstitialShown; }
AdmobManager::Event1& AdmobManager::OnInterstitialDismissedEvent() { return State().interstitialDismissed; }
AdmobManager::Event2& AdmobManager::OnInterstitialFailedEvent() { return State().interstitialFailed; }
AdmobManager::Event1& AdmobManager::OnRewardedVideoLoadedEvent() { return State().rewardedLoaded; }
AdmobManager::Event1& AdmobManager::OnRewardedVideoShownEvent() { return State().rewardedShown; }
AdmobManager::Event1& AdmobManager::OnRewardedVideoClosedEvent() { return State().rewardedClosed; }
AdmobManager::Event1& AdmobManager::OnRewardedVideoReceivedRewardEvent() { return State().rewardedReward; }
AdmobManager::Event2& AdmobManager::OnRewardedVideoFailedEvent() { return State().rewardedFailed; }
AdmobManager::Event2& AdmobManager::OnRewardedVideoFailedToPlayEvent() { return State().rewardedFailedToPlay; }

void AdmobManager::init() {
  platform::AdNetwork& network = Network();
  network.SetiOSAppPauseOnBackground(true);
  // Runs on a network thread; the network outlives its threads, so the reference holds.
  network.Initialize([&network](const platform::InitializationStatus& status) {
    for (const auto& [name, adapter] : status.adapters)
      engine::Debug::Log("Adapter: " + name +
                         (adapter.state == platform::AdapterState::Ready ? " is initialized." : " not ready."));
    network.appLovin().Initialize();
  });
  Event1& initialized = AdMobInitialized();
  if (!initialized.empty()) initialized.Invoke("true");
}

// Writes the same four settings as RevokeConsent, so whichever of the two ran last decides them
// all.
void AdmobManager::GrantConsent() {
  platform::AdNetwork& network = Network();
  network.appLovin().SetHasUserConsent(true);
  network.adColony().SetGDPRRequired(true);
  network.adColony().SetGDPRConsentString("1");
  network.thirdNetwork().SetGDPRConsent(true);
}

void AdmobManager::RevokeConsent() {
  platform::AdNetwork& network = Network();
  network.appLovin().SetHasUserConsent(false);
  network.adColony().SetGDPRRequired(false);
  network.adColony().SetGDPRConsentString("0");
  network.thirdNetwork().SetGDPRConsent(false);
}

platform::AdRequest AdmobManager::CreateAdRequest() { return platform::AdRequest::Builder().Build(); }

std::shared_ptr<platform::BannerView> AdmobManager::RequestBanner() {
  Shared& s = State();
  engine::Debug::LogWarning("BannerAdunit " + s.bannerAdunit);
  // The old banner goes before the new one is created, so the two never share the bottom of the
  // screen.
  DestroyBanner();
  const platform::AdSize size = platform::AdSize::PortraitAnchoredAdaptive(platform::AdSize::kFullWidth);
  s.bannerView = Network().CreateBanner(s.bannerAdunit, size, platform::AdPosition::Bottom);
  engine::Debug::Log(engine::Format("message {0} and  {1}", size.width, size.height));
  // These handlers are empty: a banner's load result raises no adapter event, and a failed load is
  // not retried here.
  s.bannerView->OnAdLoaded += [](const std::string&) {};
  s.bannerView->OnAdFailedToLoad += [](const std::string&, const platform::LoadAdError&) {};
  s.bannerView->OnAdOpening += [](const std::string&) {};
  s.bannerView->OnAdClosed += [](const std::string&) {};
  s.bannerView->LoadAd(CreateAdRequest());
  return s.bannerView;
}

void AdmobManager::DestroyBanner() {
  Shared& s = State();
  if (s.bannerView) s.bannerView->Destroy();
  s.bannerView.reset();
}

// The network's notification handlers: on its threads, they only raise the adapter's events.
namespace {

void Raise(AdmobManager::Event1& event, const std::string& sender) {
  if (!event.empty()) event.Invoke(sender);
}

// With no subscriber the failure is not even logged, because the check comes before LogLoadError.
void RaiseLoadFailure(AdmobManager::Event2& event, const std::string& sender, const platform::LoadAdError& error) {
  if (event.empty()) return;
  LogLoadError(error);
  event.Invoke(sender, error.ToString());
}

}  // namespace

std::shared_ptr<platform::InterstitialAd> AdmobManager::RequestInterstitial() {
  Shared& s = State();
  engine::Debug::LogWarning("InterAdunit " + s.interAdunit);
  Retire(s.interstitial, s.closing);
  s.interstitial = Network().CreateInterstitial(s.interAdunit);
  auto& ad = *s.interstitial;
  // Attached before LoadAd, so an outcome reported at once is not missed.
  ad.OnAdLoaded += [](const std::string& sender) { Raise(OnInterstitialLoadedEvent(), sender); };
  ad.OnAdFailedToLoad += [](const std::string& sender, const platform::LoadAdError& error) {
    RaiseLoadFailure(OnInterstitialFailedEvent(), sender, error);
  };
  ad.OnAdOpening += [](const std::string& sender) { Raise(OnInterstitialShownEvent(), sender); };
  ad.OnAdClosed += [](const std::string& sender) { Raise(OnInterstitialDismissedEvent(), sender); };
  ad.LoadAd(CreateAdRequest());
  return s.interstitial;
}

// False while the slot is empty as well as while its ad is still loading or has failed.
bool AdmobManager::isInterReady() {
  const auto& ad = State().interstitial;
  return ad && ad->IsLoaded();
}

// The fallback replaces whatever the slot holds, including an ad whose load is still running, so
// repeated calls restart the load. The ad is not shown by itself once loaded; the caller has to
// ask again.
void AdmobManager::ShowInterstitial() {
  if (isInterReady())
    State().interstitial->Show();
  else
    RequestInterstitial();
}

void AdmobManager::CreateAndLoadRewardedAd() {
  Shared& s = State();
  Retire(s.rewardedAd, s.closing);
  s.rewardedAd = Network().CreateRewarded(s.rvAdunit);
  auto& ad = *s.rewardedAd;
  ad.OnAdLoaded += [](const std::string& sender) { Raise(OnRewardedVideoLoadedEvent(), sender); };
  ad.OnAdFailedToLoad += [](const std::string& sender, const platform::LoadAdError& error) {
    RaiseLoadFailure(OnRewardedVideoFailedEvent(), sender, error);
  };
  ad.OnAdOpening += [](const std::string& sender) { Raise(OnRewardedVideoShownEvent(), sender); };
  // Separate from a load failure: the ad had loaded but could not be presented. The error text
  // goes to subscribers and is not logged here.
  ad.OnAdFailedToShow += [](const std::string& sender, const platform::AdError& error) {
    Event2& event = OnRewardedVideoFailedToPlayEvent();
    if (!event.empty()) event.Invoke(sender, error.ToString());
  };
  // The reward's contents are dropped; subscribers learn only that one was earned.
  ad.OnUserEarnedReward +=
      [](const std::string& sender, const platform::Reward&) { Raise(OnRewardedVideoReceivedRewardEvent(), sender); };
  ad.OnAdClosed += [](const std::string& sender) { Raise(OnRewardedVideoClosedEvent(), sender); };
  ad.LoadAd(CreateAdRequest());
}

bool AdmobManager::isRewardedReady() {
  const auto& ad = State().rewardedAd;
  return ad && ad->IsLoaded();
}

// Follows the same rule as ShowInterstitial: an unready video is replaced and loaded, not shown
// later.
void AdmobManager::ShowRewardedAd() {
  if (isRewardedReady())
    State().rewardedAd->Show();
  else
    CreateAndLoadRewardedAd();
}

void AdmobManager::Register(engine::TypeBuilder<AdmobManager>&) {}

HUSHWING_COMPONENT(AdmobManager) { AdmobManager::Register(type); }

}  // namespace Vantor
