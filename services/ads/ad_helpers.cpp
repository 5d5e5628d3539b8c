/*
 * Connects scene components to ads: a button usable only while a rewarded ad is loaded and the
 * internet is available, small components that forward to the AdsProvider, and a single AdManager
 * that talks to the device's ad network directly. The button's two polling routines each refresh
 * one flag and then call CanShowAds, which combines them. Code that uses the AdsProvider looks it
 * up at each use and copes with null. In AdManager, ShowInterstitial has an effect only after
 * RequestInterstitial and once the ad has loaded.
 */
#include "services/ads/ad_helpers.h"

#include "engine/core/log.h"
#include "platform/device.h"
#include "services/internet_checker.h"
#include "services/service_provider.h"
#include "engine/core/world.h"

namespace Vantor {

namespace {
// Both polls wait this long between rounds, so the button trails a change by about 0.2 seconds.
constexpr float kPollSeconds = 0.2f;
constexpr const char* kTestBanner = "ca-app-pub-3940256099942544/6300978111";
// Used by Admob; AdManager requests the video unit below instead.
constexpr const char* kTestInterstitial = "ca-app-pub-3940256099942544/1033173712";
constexpr const char* kTestInterstitialVideo = "ca-app-pub-3940256099942544/8691691433";
constexpr const char* kTestRewarded = "ca-app-pub-3940256099942544/5224354917";
}  // namespace

// ---------------------------------------------------------------------------------------------
// ButtonActiveBehaviour

void ButtonActiveBehaviour::Awake() { button = GetComponent<engine::Button>(); }

// Routines left from an earlier enable are stopped before new ones start, so repeated enabling
// does not pile up polls.
void ButtonActiveBehaviour::OnEnable() {
  if (_internetRoutine) StopCoroutine(_internetRoutine);
  _internetRoutine = StartCoroutine(CheckInternetConnection());
  if (_rewardRoutine) StopCoroutine(_rewardRoutine);
  _rewardRoutine = StartCoroutine(CheckIfRewardIsLoaded());
}

// Loops until the routine is stopped. Each round combines the fresh flag with the last value the
// other routine stored.
engine::Routine ButtonActiveBehaviour::CheckInternetConnection() {
  while (true) {
    hasInternet = InternetChecker::InternetAvailable();
    CanShowAds();
    co_await engine::WaitForSeconds(kPollSeconds);
  }
}

engine::Routine ButtonActiveBehaviour::CheckIfRewardIsLoaded() {
  while (true) {
    // Looked up in every round, so a provider that appears after the button was enabled is picked
    // up by the next poll.
    AdsProvider* ads = ServiceProvider::Ads();
    wasLoaded = ads && ads->IsRewardAdsLoaded();  // no locator yet: nothing can be loaded
    CanShowAds();
    co_await engine::WaitForSeconds(kPollSeconds);
  }
}

// Both flags must hold: an ad already loaded still leaves the button inactive while offline. If
// Awake found no button, the polls go on without effect.
void ButtonActiveBehaviour::CanShowAds() {
  if (button) button->interactable = wasLoaded && hasInternet;
}

void ButtonActiveBehaviour::Register(engine::TypeBuilder<ButtonActiveBehaviour>&) {}

HUSHWING_COMPONENT(ButtonActiveBehaviour) { ButtonActiveBehaviour::Register(type); }

// ---------------------------------------------------------------------------------------------
// _banad and AdsSample

void _banad::Awake() {
  if (AdsProvider* ads = ServiceProvider::Ads()) ads->ShowBanner();
}

HUSHWING_COMPONENT(_banad) {}

void AdsSample::ShowRV() {
  if (AdsProvider* ads = ServiceProvider::Ads())
    ads->ShowRV(
        "", [](bool) { engine::Debug::Log("The RV is watched"); }, std::nullopt, std::nullopt);
}

void AdsSample::Inter() {
  if (AdsProvider* ads = ServiceProvider::Ads()) ads->ShowInter();
}

void AdsSample::ShowBanner() {
  if (AdsProvider* ads = ServiceProvider::Ads()) ads->ShowBanner();
}

void AdsSample::Register(engine::TypeBuilder<AdsSample>& type) {
  // The registered names are plain strings, so renaming a C++ method does not change them.
  type.Method("ShowRV", &AdsSample::ShowRV)
      .Method("Inter", &AdsSample::Inter)
      .Method("ShowBanner", &AdsSample::ShowBanner);
}

HUSHWING_COMPONENT(AdsSample) { AdsSample::Register(type); }

// ---------------------------------------------------------------------------------------------
// AdManager

engine::Ref<AdManager>& AdManager::Instance() {
  static engine::Ref<AdManager> instance;
  // A static initializer runs once, so the reset hook is registered on the first call only. The
  // hook clears the reference, which lets the next AdManager to wake become the instance. The bool
  // exists just to trigger the registration.
  [[maybe_unused]] static const bool hooked = engine::ResetWithWorld([] { instance = nullptr; });
  return instance;
}

AdManager* AdManager::instance() { return Instance().get(); }

// The first manager to wake becomes the instance. A later one destroys its whole game object,
// including other components on it, and leaves the instance alone.
void AdManager::Awake() {
  if (Instance()) {
    engine::Destroy(gameObject());
    return;
  }
  Instance() = this;
}

void AdManager::Start() {
  platform::Device::Current().adNetwork().Initialize([](const platform::InitializationStatus&) {});
  // Issued right after the Initialize call, not from its callback, which ignores the status.
  RequestBanner();
}

void AdManager::RequestBanner() {
  _bannerAd = platform::Device::Current().adNetwork().CreateBanner(kTestBanner, platform::AdSize::SmartBanner(),
                                                                   platform::AdPosition::Bottom);
  _bannerAd->LoadAd(CreateAdRequest());
}

platform::AdRequest AdManager::CreateAdRequest() const { return platform::AdRequest::Builder().Build(); }

void AdManager::RequestInterstitial() {
  // The previous ad is destroyed before its handle is replaced, since nothing here could reach it
  // afterwards.
  if (_interstitial) _interstitial->Destroy();
  _interstitial = platform::Device::Current().adNetwork().CreateInterstitial(kTestInterstitialVideo);
  _interstitial->LoadAd(CreateAdRequest());
}

void AdManager::ShowInterstitial() {
  // Does nothing when no ad was requested or it is still loading; the request to show is not
  // remembered, so the caller has to ask again.
  if (_interstitial && _interstitial->IsLoaded()) _interstitial->Show();
}

void AdManager::Register(engine::TypeBuilder<AdManager>& type) {
  type.Method("RequestBanner", &AdManager::RequestBanner)
      .Method("RequestInterstitial", &AdManager::RequestInterstitial)
      .Method("ShowInterstitial", &AdManager::ShowInterstitial);
}

HUSHWING_COMPONENT(AdManager) { AdManager::Register(type); }

// ---------------------------------------------------------------------------------------------
// Admob

void Admob::Start() {
  _idApp = platform::Device::Current().deployment().adNetworkAppIdAndroid;
  _idBanner = kTestBanner;
  _idInterstitial = kTestInterstitial;
  _idReward = kTestRewarded;
}

void Admob::Register(engine::TypeBuilder<Admob>& type) { type.Field("BtnReward", &Admob::BtnReward); }

HUSHWING_COMPONENT(Admob) { Admob::Register(type); }

}  // namespace Vantor
