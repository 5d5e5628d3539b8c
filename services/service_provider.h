// ServiceProvider: the service locator of the Vantor layer and the driver of start-up. It lives in
// the start-up scene with the loading screen, initialises the services in a fixed order while the
// bar advances, opens the saved level and stays alive for the whole run. Game code reaches the
// services only through its static accessors.
#pragma once

#include <string_view>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "services/ads/ads_provider.h"
#include "services/analytics/analytics_provider.h"
#include "services/date_time_module.h"
#include "services/event.h"
#include "services/firebase_initializer.h"
#include "services/game_services_provider.h"
#include "services/internet_checker.h"
#include "services/mono_singleton.h"
#include "services/preloader.h"
#include "services/remote_config/remote_config_provider.h"
#include "services/storage_module.h"

namespace Vantor {

class ServiceProvider final : public MonoSingleton<ServiceProvider> {
 public:
  // How long the loading screen waits for the remote parameters, in seconds of real time.
  static constexpr float FETCH_COMPLETE_TIMEOUT = 5.0f;
  static constexpr std::string_view GdprConsentDialogWasShownOnStartupKey = "gdpr_consent_was_shown";

  // Each is null while no locator exists.
  static AnalyticsProvider* Analytics();
  static Vantor::Preloader* Preloader();
  static AdsProvider* Ads();
  static BaseRemoteConfigProvider* RemoteConfig();
  static BaseGameServicesProvider* GameServices();
  static Vantor::DateTimeModule* DateTimeModule();
  static BaseFirebaseInitializer* FirebaseInitializer();

  // Stores 335 under "NewLevelId": the next start opens level 35.
  void LevelCheat();

  // Consent. The rules never apply to a player of this game, so every grant reads as granted.
  static bool GdprApplicable();
  static bool GdprTenjinConsentGranted() { return true; }
  static bool GdprAnalyticsConsentGranted() { return true; }
  static bool GdprPersonalizedAdsConsentGranted() { return true; }
  bool GdprConsentEnabled() const;
  bool NeedShowGdprConsentDialogOnStartup() const;
  bool GdprRequestCompleted() const { return _gdprRequestCompleted; }
  // Notified once, when the zone check completes.
  Event<ServiceProvider> GdprRequestCompletedEvent;

  static void Register(engine::TypeBuilder<ServiceProvider>& type);

 protected:
  void Init() override;

 private:
  static ServiceProvider* Locator() { return HasInstance() ? Instance() : nullptr; }
  bool CheckWiring() const;
  engine::Routine InitSequence();
  engine::Routine UnblockPreloader();
  engine::Routine GdprZoneCheck();
  void SetUserProperties();
  void AddProgress(float value);
  void OnFirebaseInitializationFinished(bool success);
  void OnFetchComplete();
  void SetUpAds();

  engine::Ref<Vantor::Preloader> _preloader;
  engine::Ref<BaseFirebaseInitializer> _firebaseInitializer;
  engine::Ref<AnalyticsProvider> _analytics;
  engine::Ref<BaseRemoteConfigProvider> _remoteConfig;
  engine::Ref<BaseGameServicesProvider> _gameServices;
  engine::Ref<Vantor::DateTimeModule> _dateTimeModule;
  engine::Ref<AdsProvider> _ads;
  engine::Ref<AdsProvider> _admobPrvider;
  bool _utilizePreloaderScene = false;
  bool _gdprApplicable = false;
  bool _gdprRequestCompleted = false;
};

}  // namespace Vantor
