// AnalyticsProvider: every analytics event goes through SendEvent, to the backend analytics and
// the engine's analytics service at once, buffered while offline or while the backend is not
// ready. Also switches analytics by consent and connects the attribution client.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "platform/attribution.h"
#include "platform/deployment_settings.h"
#include "platform/recording.h"

namespace Vantor {

// Parameter name to value, in the order the caller entered them.
using EventPayload = platform::EventParams;
using platform::EventValue;

// Settings record of the analytics provider. The attribution key comes from the deployment's
// settings, never from content.
class AnalyticsSettings {
 public:
  const platform::Secret& TenjinApiKey() const { return _tenjinApiKey; }
  bool GdprConsentEnabled() const { return _gdprConsentEnabled; }
  bool ForceShowGdprWindow() const { return _forceShowGdprWindow; }
  void SetTenjinApiKey(platform::Secret key) { _tenjinApiKey = std::move(key); }

  template <typename Self, typename Visit>
  static void VisitFields(Self& self, Visit&& visit) {
    visit("_gdprConsentEnabled", self._gdprConsentEnabled);
    visit("_forceShowGdprWindow", self._forceShowGdprWindow);
  }

 private:
  platform::Secret _tenjinApiKey;
  bool _gdprConsentEnabled = false;
  bool _forceShowGdprWindow = false;
};

class AnalyticsProvider final : public engine::Behaviour {
 public:
  // One event kept for later delivery; the payload is a copy taken when it was raised.
  struct PendingEventData {
    PendingEventData(std::string name, const EventPayload* payload)
        : Name(std::move(name)), Payload(payload ? std::optional<EventPayload>(*payload) : std::nullopt) {}
    const std::string Name;
    const std::optional<EventPayload> Payload;
  };

  void Init();
  void SendEvent(std::string_view name) { SendEvent(name, nullptr); }
  void SendEvent(std::string_view name, const EventPayload& payload) { SendEvent(name, &payload); }
  // One parameter; no payload when the key is empty or the value absent.
  void SendEvent(std::string_view name, std::string_view payloadKey, const std::optional<EventValue>& payloadValue);
  void SendEventToTenjin(std::string_view eventName);

  void InitializeTenjin();
  void OptInAnalytics();
  void OptOutAnalytics();
  void OptInTenjin() { ActivateTenjin(true); }
  void OptOutTenjin() { ActivateTenjin(true); }
  // The engine half of OptOutAnalytics; run once when the application loads, before the first scene.
  static void DisableEngineAnalyticsOnStartup();

  // Enough for hours of play; a run that stays offline, or whose backend never becomes ready,
  // must not grow its buffers for as long as it lasts.
  static constexpr size_t kMaxPendingEvents = 1000;
  size_t PendingBackendEvents() const { return _firebasePendingEvents.size(); }

  bool GdprConsentEnabled() const { return _settings.GdprConsentEnabled(); }
  bool ForceShowGdprWindow() const { return _settings.ForceShowGdprWindow(); }

  static void Register(engine::TypeBuilder<AnalyticsProvider>& type);

 protected:
  void Awake() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  void SendEvent(std::string_view name, const EventPayload* payload);
  void SendEventInternal(std::string_view name, const EventPayload* payload);
  void SendEventToFirebase(std::string_view name, const EventPayload* payload);
  void SendPendingCommonEvents();
  void SendPendingFirebaseEvents();
  void OnInternetAvailabilityChanged(bool internetAvailable);
  void OnFirebaseInitializationFinished(bool success);
  void ActivateTenjin(bool reInitialize);
  static bool FirebaseReady();
  static void Hold(std::deque<PendingEventData>& stack, size_t& dropped, std::string_view which, std::string name,
                   const EventPayload* payload);

  AnalyticsSettings _settings;
  // Stacks, newest last, of at most kMaxPendingEvents each: the oldest make room.
  std::deque<PendingEventData> _commonPendingEvents;
  std::deque<PendingEventData> _firebasePendingEvents;
  size_t _commonDropped = 0, _firebaseDropped = 0;
  EventPayload _payloadDictionary;
  std::string _stringBuilder;
  bool _wasTenjinFirstInitialization = false;
  platform::AttributionClient* _tenjin = nullptr;
  std::optional<engine::ListenerId> _internetListener;
  std::optional<engine::ListenerId> _firebaseListener;
};

}  // namespace Vantor
