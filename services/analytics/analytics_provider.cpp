/*
 * Passes events through two gates: SendEvent asks for a connection, SendEventInternal for a ready
 * backend. An event stopped at a gate waits in that gate's stack until a network or backend
 * notification, subscribed to in Init, empties it. Attribution events take neither gate and go
 * straight to their client. The remaining methods switch collection on or off and connect the
 * attribution client once InitializeTenjin has allowed it.
 */
#include "services/analytics/analytics_provider.h"

#include <algorithm>

#include "engine/core/log.h"
#include "platform/device.h"
#include "services/firebase_initializer.h"
#include "services/internet_checker.h"
#include "services/service_provider.h"
#include "services/settings_record.h"

// A specialization has to be declared before the first use that would instantiate the template, so
// it stands ahead of the code that registers the field.
template <>
struct engine::FieldTraits<Vantor::AnalyticsSettings> : Vantor::SettingsRecordTraits<Vantor::AnalyticsSettings> {};

namespace Vantor {

namespace {
// Removes every space, inner ones included, but no other whitespace: "level started" becomes
// "levelstarted".
std::string WithoutBlanks(std::string_view name) {
  std::string out(name);
  std::erase(out, ' ');
  return out;
}
}  // namespace

void AnalyticsProvider::Awake() {
  _settings.SetTenjinApiKey(platform::Device::Current().deployment().attributionApiKey);
  // Scratch buffers that later calls clear and refill; the reserved sizes are not limits.
  _payloadDictionary.reserve(2);
  _stringBuilder.reserve(100);
}

// The listener checks let Init run again without subscribing twice, and let a later call add the
// backend listener if no backend existed the first time. The callbacks test self before using it,
// in case the provider is gone.
void AnalyticsProvider::Init() {
  engine::Ref<AnalyticsProvider> self(this);
  if (!_internetListener)
    _internetListener = InternetChecker::AddInternetAvailabilityChanged([self](bool available) {
      if (self) self->OnInternetAvailabilityChanged(available);
    });
  BaseFirebaseInitializer* backend = ServiceProvider::FirebaseInitializer();
  if (backend && !_firebaseListener)
    _firebaseListener = backend->FirebaseInitializationFinished.Add([self](bool success) {
      if (self) self->OnFirebaseInitializationFinished(success);
    });
  // A backend that was ready before this subscription announces nothing more: deliver what waits.
  if (FirebaseReady()) SendPendingFirebaseEvents();
}

void AnalyticsProvider::OnDestroy() {
  if (_internetListener) InternetChecker::RemoveInternetAvailabilityChanged(*_internetListener);
  // The backend is looked up afresh, so one that no longer exists is skipped.
  if (BaseFirebaseInitializer* backend = ServiceProvider::FirebaseInitializer(); backend && _firebaseListener)
    backend->FirebaseInitializationFinished.Remove(*_firebaseListener);
}

// A missing backend counts as not ready, so its events are held.
bool AnalyticsProvider::FirebaseReady() {
  BaseFirebaseInitializer* backend = ServiceProvider::FirebaseInitializer();
  return backend && backend->FirebaseIsReady();
}

// The name is logged, and held when offline, as the caller wrote it; SendEventInternal strips the
// spaces on delivery.
void AnalyticsProvider::SendEvent(std::string_view name, const EventPayload* payload) {
  if (engine::Debug::isDebugBuild()) {
    _stringBuilder.clear();
    _stringBuilder += "AnalyticsProvider: SendEvent \"";
    _stringBuilder += name;
    _stringBuilder += '"';
    if (payload) {
      _stringBuilder += '\n';
      for (const auto& [key, value] : *payload)
        _stringBuilder += "[" + key + " : " + platform::EventValueText(value) + "]\n";
    }
    engine::Debug::Log(_stringBuilder);
  }
  if (InternetChecker::InternetAvailable())
    SendEventInternal(name, payload);
  else
    Hold(_commonPendingEvents, _commonDropped, "offline", std::string(name), payload);
}

void AnalyticsProvider::SendEvent(std::string_view name, std::string_view payloadKey,
                                  const std::optional<EventValue>& payloadValue) {
  const std::string trimmed = WithoutBlanks(name);
  if (payloadValue && !payloadKey.empty()) {
    // The shared payload can be overwritten by the next call, because Hold stores a copy of it.
    _payloadDictionary.clear();
    _payloadDictionary.emplace_back(std::string(payloadKey), *payloadValue);
    SendEvent(trimmed, &_payloadDictionary);
  } else {
    SendEvent(trimmed, nullptr);
  }
}

void AnalyticsProvider::SendEventInternal(std::string_view name, const EventPayload* payload) {
  const std::string trimmed = WithoutBlanks(name);
  if (FirebaseReady())
    SendEventToFirebase(trimmed, payload);
  else
    Hold(_firebasePendingEvents, _firebaseDropped, "backend", trimmed, payload);
  // Outside the readiness check on purpose: an event held for the backend has already gone to the
  // engine's service, so SendPendingFirebaseEvents must deliver to the backend alone or the engine
  // would count it twice.
  platform::EngineAnalytics& engineAnalytics = platform::Device::Current().engineAnalytics();
  if (payload)
    engineAnalytics.CustomEvent(trimmed, *payload);
  else
    engineAnalytics.CustomEvent(trimmed);
}

void AnalyticsProvider::Hold(std::deque<PendingEventData>& stack, size_t& dropped, std::string_view which,
                             std::string name, const EventPayload* payload) {
  if (stack.size() >= kMaxPendingEvents) {
    stack.pop_front();
    // The test uses the count before the increment, the message the count after it: with a limit
    // of 1000, lines appear at drops 1, 1001 and 2001.
    if (dropped++ % kMaxPendingEvents == 0)  // the first drop, then one line per buffer's worth
      engine::Debug::LogWarning(
          engine::Format("AnalyticsProvider: the {0} buffer is full ({1} events); the oldest are dropped, {2} so far",
                         which, kMaxPendingEvents, dropped));
  }
  stack.emplace_back(std::move(name), payload);
}

// A null payload selects the call without parameters; otherwise values are sent as text, in
// payload order.
void AnalyticsProvider::SendEventToFirebase(std::string_view name, const EventPayload* payload) {
  platform::BackendAnalytics& backend = platform::Device::Current().backendAnalytics();
  if (!payload) {
    backend.LogEvent(name);
    return;
  }
  std::vector<platform::Parameter> parameters;
  parameters.reserve(payload->size());
  for (const auto& [key, value] : *payload) parameters.push_back({key, platform::EventValueText(value)});
  backend.LogEvent(name, parameters);
}

void AnalyticsProvider::SendPendingCommonEvents() {
  while (!_commonPendingEvents.empty()) {
    // Copied before pop_back destroys the element, since the payload pointer passed on must stay
    // valid during the send. Newest goes first: A, B, C leave as C, B, A. If the backend is not
    // ready they move to the other stack, so this loop still ends.
    PendingEventData event = _commonPendingEvents.back();
    _commonPendingEvents.pop_back();
    SendEventInternal(event.Name, event.Payload ? &*event.Payload : nullptr);
  }
}

// Does not check readiness itself; callers must do so, or events would be taken off the stack for
// a backend that cannot accept them.
void AnalyticsProvider::SendPendingFirebaseEvents() {
  while (!_firebasePendingEvents.empty()) {
    PendingEventData event = _firebasePendingEvents.back();
    _firebasePendingEvents.pop_back();
    SendEventToFirebase(event.Name, event.Payload ? &*event.Payload : nullptr);
  }
}

void AnalyticsProvider::OnInternetAvailabilityChanged(bool internetAvailable) {
  if (!internetAvailable) return;
  ActivateTenjin(false);
  // Comes before the backend flush; with the backend not ready, these events join its stack and
  // wait there.
  SendPendingCommonEvents();
  if (FirebaseReady()) SendPendingFirebaseEvents();
}

void AnalyticsProvider::OnFirebaseInitializationFinished(bool success) {
  // After a failure the events stay held.
  if (success) SendPendingFirebaseEvents();
}

void AnalyticsProvider::OnApplicationPause(bool paused) {
  // Returning to the foreground is another chance to connect if earlier attempts found no network.
  if (!paused) ActivateTenjin(false);
}

void AnalyticsProvider::InitializeTenjin() {
  _wasTenjinFirstInitialization = true;
  ActivateTenjin(false);
}

// With false, acts only while there is no client yet and the network is up, so repeated
// notifications are harmless. With true, both checks are skipped and consent is applied again to
// the client. OptInTenjin and OptOutTenjin both pass true: the choice is read from
// ServiceProvider, so it must be stored there before either is called.
void AnalyticsProvider::ActivateTenjin(bool reInitialize) {
  if (!_wasTenjinFirstInitialization) return;
  if (!reInitialize && (_tenjin || !InternetChecker::InternetAvailable())) return;
  _tenjin = &platform::Device::Current().attribution().GetInstance(_settings.TenjinApiKey());
  // Where GDPR does not apply, neither choice is sent. Where it does, the choice precedes Connect,
  // so the client knows it before connecting.
  if (ServiceProvider::GdprApplicable()) {
    if (ServiceProvider::GdprTenjinConsentGranted())
      _tenjin->OptIn();
    else
      _tenjin->OptOut();
  }
  _tenjin->Connect();
}

void AnalyticsProvider::SendEventToTenjin(std::string_view eventName) {
  // Asks for the instance directly, as _tenjin is null until ActivateTenjin has run through.
  platform::Device::Current().attribution().GetInstance(_settings.TenjinApiKey()).SendEvent(eventName);
  engine::Debug::Log("<color=red> TENJIN : " + std::string(eventName) + " </color>");
}

// Static, so it can run before any provider exists.
void AnalyticsProvider::DisableEngineAnalyticsOnStartup() {
  platform::EngineAnalytics& engineAnalytics = platform::Device::Current().engineAnalytics();
  engineAnalytics.SetEnabled(false);
  engineAnalytics.SetDeviceStatsEnabled(false);
  engineAnalytics.SetInitializeOnStartup(false);
  engineAnalytics.SetLimitUserTracking(true);
  engineAnalytics.SetPerformanceReportingEnabled(false);
}

void AnalyticsProvider::OptOutAnalytics() {
  platform::Device::Current().backendAnalytics().SetAnalyticsCollectionEnabled(false);
  DisableEngineAnalyticsOnStartup();
}

void AnalyticsProvider::OptInAnalytics() {
  platform::Device::Current().backendAnalytics().SetAnalyticsCollectionEnabled(true);
  platform::EngineAnalytics& engineAnalytics = platform::Device::Current().engineAnalytics();
  engineAnalytics.SetEnabled(true);
  engineAnalytics.SetDeviceStatsEnabled(true);
  engineAnalytics.SetInitializeOnStartup(true);
  engineAnalytics.SetLimitUserTracking(false);
  engineAnalytics.SetPerformanceReportingEnabled(true);
  // Resumed last, once all five switches turned off by DisableEngineAnalyticsOnStartup are
  // reversed.
  engineAnalytics.ResumeInitialization();
}

void AnalyticsProvider::Register(engine::TypeBuilder<AnalyticsProvider>& type) {
  // Only the settings are registered; stacks, listeners and the client are run-time state.
  type.Field("_settings", &AnalyticsProvider::_settings);
}

HUSHWING_COMPONENT(AnalyticsProvider) { AnalyticsProvider::Register(type); }

}  // namespace Vantor
