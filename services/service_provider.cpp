/*
 * Brings the services up in a fixed order and hands them out through static accessors. Init checks
 * the scene's wiring and starts the InitSequence coroutine, which opens storage before the steps
 * that read it, waits for the backend's report, then starts remote config and, after it, the ads.
 * _utilizePreloaderScene selects the mode: when true, the sequence ends by loading the main scene,
 * and either the finished remote fetch or a timer unblocks its activation; when false, the backend
 * check, the timer and the scene load are skipped.
 */
#include "services/service_provider.h"

#include "engine/core/log.h"
#include "platform/device.h"
#include "services/date_time.h"
#include "services/global_constants.h"

namespace Vantor {

namespace {
// The ad network's published test units, used when no unit is configured.
constexpr std::string_view kTestInterstitial = "ca-app-pub-3940256099942544/1033173712";
constexpr std::string_view kTestRewarded = "ca-app-pub-3940256099942544/5224354917";
constexpr std::string_view kTestBanner = "ca-app-pub-3940256099942544/6300978111";
}  // namespace

AnalyticsProvider* ServiceProvider::Analytics() { return Locator() ? Locator()->_analytics.get() : nullptr; }
// The return type is looked up in the namespace, so Preloader here names the class. Inside
// ServiceProvider the same name means this accessor, which is why the header spells out
// Vantor::Preloader.
Preloader* ServiceProvider::Preloader() { return Locator() ? Locator()->_preloader.get() : nullptr; }
AdsProvider* ServiceProvider::Ads() { return Locator() ? Locator()->_ads.get() : nullptr; }
BaseRemoteConfigProvider* ServiceProvider::RemoteConfig() {
  return Locator() ? Locator()->_remoteConfig.get() : nullptr;
}
BaseGameServicesProvider* ServiceProvider::GameServices() {
  return Locator() ? Locator()->_gameServices.get() : nullptr;
}
DateTimeModule* ServiceProvider::DateTimeModule() { return Locator() ? Locator()->_dateTimeModule.get() : nullptr; }
BaseFirebaseInitializer* ServiceProvider::FirebaseInitializer() {
  return Locator() ? Locator()->_firebaseInitializer.get() : nullptr;
}

void ServiceProvider::LevelCheat() { StorageModule::SetValue<int>(GlobalConstants::NewLevelId, 335); }

bool ServiceProvider::GdprApplicable() { return Locator() && Locator()->_gdprApplicable; }

bool ServiceProvider::GdprConsentEnabled() const { return _analytics && _analytics->GdprConsentEnabled(); }

// GdprConsentEnabled is false when _analytics is null, so testing it first also guards the
// dereference after it. The stored flag defaults to false, meaning a save without the key counts
// as "not shown yet".
bool ServiceProvider::NeedShowGdprConsentDialogOnStartup() const {
  return GdprConsentEnabled() && _analytics->ForceShowGdprWindow() &&
         !StorageModule::GetValue<bool>(GdprConsentDialogWasShownOnStartupKey, false);
}

// Start-up cannot run with a service missing from the scene; say which one rather than fail later.
bool ServiceProvider::CheckWiring() const {
  // _ads is not listed because SetUpAds fills it from _admobPrvider. The preloader is required
  // only in the preloader mode: with _utilizePreloaderScene false, a null _preloader still passes.
  const std::pair<const char*, bool> required[] = {
      {"_firebaseInitializer", bool(_firebaseInitializer)},
      {"_analytics", bool(_analytics)},
      {"_remoteConfig", bool(_remoteConfig)},
      {"_gameServices", bool(_gameServices)},
      {"_dateTimeModule", bool(_dateTimeModule)},
      {"_admobPrvider", bool(_admobPrvider)},
      {"_preloader", bool(_preloader) || !_utilizePreloaderScene},
      {"an InternetChecker on its object", GetComponent<InternetChecker>() != nullptr},
  };
  // The loop does not stop at the first gap, so one run reports everything that is missing.
  bool ok = true;
  for (const auto& [what, present] : required) {
    if (present) continue;
    engine::Debug::LogError(
        std::string("ServiceProvider: ") + what + " is missing in the start-up scene; start-up cannot run.", this);
    ok = false;
  }
  return ok;
}

// InitSequence dereferences the services without testing them, so nothing may run before
// CheckWiring has passed. If it fails, the coroutine is not started and the main scene is not
// loaded from here.
void ServiceProvider::Init() {
  if (!CheckWiring()) return;
  _analytics->SendEvent(GlobalConstants::LoadingStarted);
  engine::Screen::sleepTimeout = engine::Screen::NeverSleep;
  if (!_utilizePreloaderScene && _preloader) _preloader->Hide();
  StartCoroutine(InitSequence());
}

void ServiceProvider::AddProgress(float value) {
  if (_preloader) _preloader->AddServicesLoadingProgress(value);
}

// Runs as a coroutine so that the waits below span frames without blocking the loading screen. The
// steps here add seven times 0.1 to the bar and a successful backend report adds 0.2, which makes
// 0.9 in the preloader mode.
engine::Routine ServiceProvider::InitSequence() {
  GetComponent<InternetChecker>()->Init();
  AddProgress(0.1f);

  engine::Ref<ServiceProvider> self(this);
  if (_utilizePreloaderScene) {
    // The handler is added before Init, so a report made during Init itself is not missed. It
    // holds a Ref and tests it before the call instead of keeping a bare this.
    _firebaseInitializer->FirebaseInitializationFinished.Add([self](bool success) {
      if (self) self->OnFirebaseInitializationFinished(success);
    });
    _firebaseInitializer->Init();
  } else {
    _firebaseInitializer->ForceSetInitialized();
  }

  // Must come before the consent check below and before SetUserProperties. With the store closed,
  // reads log an error and return their defaults, and writes are dropped.
  StorageModule::Initialize();
  AddProgress(0.1f);

  // When this condition is false the zone check does not run: GdprRequestCompleted stays false and
  // its event is not raised, so a listener must not wait for it unconditionally.
  if (_analytics->GdprConsentEnabled() && !StorageModule::GetValue<bool>(GdprConsentDialogWasShownOnStartupKey, false))
    StartCoroutine(GdprZoneCheck());

  _analytics->Init();
  AddProgress(0.1f);
  _gameServices->Init();
  AddProgress(0.1f);
  _dateTimeModule->Init();
  AddProgress(0.1f);

  // Wait for the backend's report. A failed check is final for the run, so start-up goes on
  // without the backend instead of waiting for a readiness that cannot come.
  using Status = BaseFirebaseInitializer::FirebaseInitializationStatus;
  while (_utilizePreloaderScene && _firebaseInitializer->Status() == Status::NotInitialized)
    co_await engine::NextFrame{};

  // After a failed check this is skipped and nothing is stored, so a later run with a ready
  // backend still sets the property.
  if (_firebaseInitializer->FirebaseIsReady()) SetUserProperties();
  // The timer starts before the fetch does, so its limit covers the whole of the remote config's
  // start.
  if (_utilizePreloaderScene) StartCoroutine(UnblockPreloader());

  _remoteConfig->FetchComplete.Add([self] {
    if (self) self->OnFetchComplete();
  });
  _remoteConfig->Init();
  AddProgress(0.1f);

  // Comes after the remote config's Init because it reads the unit ids from there, and before the
  // loop below because it assigns the _ads that the loop dereferences.
  SetUpAds();
  while (!_ads->IsInitialized()) co_await engine::NextFrame{};

  engine::Debug::LogWarning("_ads.IsInitialized");
  _analytics->InitializeTenjin();
  AddProgress(0.1f);

  if (GdprAnalyticsConsentGranted()) Analytics()->OptInAnalytics();
  if (GdprPersonalizedAdsConsentGranted()) Ads()->OptInPersonalizedAds();

  // Without the preloader scene there is no main scene to open. _preloader may also be null in
  // that mode, so this return guards the call at the end.
  if (!_utilizePreloaderScene) co_return;
  co_await engine::WaitForEndOfFrame{};
  _preloader->LoadMainScene();
}

// Each unit is chosen separately: if only the banner parameter is empty, the banner gets its test
// unit while the other two keep their configured ids.
void ServiceProvider::SetUpAds() {
  auto unitOr = [this](std::string_view key, std::string_view testUnit) {
    std::string unit = _remoteConfig->GetParameter(key);
    return unit.empty() ? std::string(testUnit) : unit;
  };
  const std::string inter = unitOr(GlobalConstants::InterAndroid, kTestInterstitial);
  const std::string rv = unitOr(GlobalConstants::RvAndroid, kTestRewarded);
  const std::string banner = unitOr(GlobalConstants::BannerAndroid, kTestBanner);
  engine::Debug::LogWarning("inter " + inter + "rv " + rv + "banner " + banner);

  // The order is interstitial, rewarded, banner. All three are strings, so a swapped pair would
  // still compile.
  _admobPrvider->SetAdUnitsId(inter, rv, banner);
  _ads = _admobPrvider;
  engine::Debug::LogWarning(std::string(_ads->typeName()) + " mediation init");
  _ads->Init();
}

// On failure the bar stays 0.2 short. The sequence itself does not depend on this handler, since
// it polls the status.
void ServiceProvider::OnFirebaseInitializationFinished(bool success) {
  if (success)
    AddProgress(0.2f);
  else
    engine::Debug::LogError("Firebase Failed to initialize!");
}

void ServiceProvider::OnFetchComplete() {
  if (_preloader) _preloader->UnblockSceneActivation();
}

// The timer is not cancelled when the fetch completes, so UnblockSceneActivation can be called
// twice in one run, once from here and once from OnFetchComplete.
engine::Routine ServiceProvider::UnblockPreloader() {
  co_await engine::WaitForSecondsRealtime(FETCH_COMPLETE_TIMEOUT);
  if (_preloader) _preloader->UnblockSceneActivation();
}

// Waiting a frame lets the code that started this run on before listeners are called. The flag is
// set ahead of the event so that a listener reading GdprRequestCompleted sees true, and the list
// is cleared since the event is not raised again.
engine::Routine ServiceProvider::GdprZoneCheck() {
  co_await engine::NextFrame{};
  _gdprRequestCompleted = true;
  GdprRequestCompletedEvent.Invoke();
  GdprRequestCompletedEvent.Clear();
}

// The stored key makes this a one-time step per save: the time is written and sent on the first
// run that gets here with a ready backend, and later runs return at once.
void ServiceProvider::SetUserProperties() {
  if (StorageModule::HasKey(GlobalConstants::CustomFirstOpenTime)) return;
  const int64_t now = SystemClock::UnixSecondsNow();
  StorageModule::SetValue<int64_t>(GlobalConstants::CustomFirstOpenTime, now);
  platform::Device::Current().backendAnalytics().SetUserProperty(GlobalConstants::CustomFirstOpenTime,
                                                                 engine::ToString(now));
}

// The quoted names match the members letter for letter, _admobPrvider included. The two consent
// flags are not registered, so they start from the false in the header.
void ServiceProvider::Register(engine::TypeBuilder<ServiceProvider>& type) {
  type.Field("_dontDestroyOnLoad", &ServiceProvider::_dontDestroyOnLoad)
      .Field("_preloader", &ServiceProvider::_preloader)
      .Field("_firebaseInitializer", &ServiceProvider::_firebaseInitializer)
      .Field("_analytics", &ServiceProvider::_analytics)
      .Field("_remoteConfig", &ServiceProvider::_remoteConfig)
      .Field("_gameServices", &ServiceProvider::_gameServices)
      .Field("_dateTimeModule", &ServiceProvider::_dateTimeModule)
      .Field("_ads", &ServiceProvider::_ads)
      .Field("_admobPrvider", &ServiceProvider::_admobPrvider)
      .Field("_utilizePreloaderScene", &ServiceProvider::_utilizePreloaderScene)
      .Method("LevelCheat", &ServiceProvider::LevelCheat);
}

HUSHWING_COMPONENT(ServiceProvider) { ServiceProvider::Register(type); }

}  // namespace Vantor
