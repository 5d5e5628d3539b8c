/*
 * Routes the level flow's events, ads, remote parameters and saved integers to the service layer.
 * The event, ad and parameter functions ask ServiceProvider at each call and keep no pointer, so a
 * service that is absent at one call can be found at the next. A missing service leads to a quiet
 * fallback: a dropped event, false, or a built-in default.
 */
#include "game/flow/services_access.h"

#include "engine/core/log.h"
#include "game/flow/remote_values.h"
#include "services/device_services.h"
#include "services/preloader.h"
#include "services/service_provider.h"
#include "services/storage_module.h"

namespace hushwing::flow {

using Vantor::ServiceProvider;

void SendToAttribution(std::string_view name) {
  if (auto* analytics = ServiceProvider::Analytics()) analytics->SendEventToTenjin(name);
}

void SendEvent(std::string_view name) {
  if (auto* analytics = ServiceProvider::Analytics()) analytics->SendEvent(name);
}

void SendEvent(std::string_view name, const Payload& payload) {
  if (auto* analytics = ServiceProvider::Analytics()) analytics->SendEvent(name, payload);
}

// Both halves look up the same analytics provider, so without one neither is sent.
void SendPair(std::string_view name) {
  SendToAttribution(name);
  SendEvent(name);
}

void SendLevelEvent(std::string_view name, int levelId) {
  SendEvent(name, Payload{{"Level_id", Vantor::EventValue(std::to_string(levelId))}});
}

bool ShowInter() {
  auto* ads = ServiceProvider::Ads();
  return ads ? ads->ShowInter() : false;
}

// Exactly one branch takes `onClosed`: the ads service receives it by move, or it is called here
// with false before ShowRV returns. Callers must therefore be ready for their completion to run
// during the call.
void ShowRV(std::string_view placement, std::function<void(bool)> onClosed) {
  if (auto* ads = ServiceProvider::Ads())
    ads->ShowRV(std::string(placement), std::move(onClosed));
  else if (onClosed)
    onClosed(false);
}

std::string GetParameter(std::string_view key) {
  if (auto* config = ServiceProvider::RemoteConfig()) return config->GetParameter(key);
  // No locator (a scene opened on its own): the built-in defaults still apply.
  Vantor::RemoteConfigSettings defaults;
  // The first matching name wins, and its text is returned as a copy because `defaults` ends with
  // this call. An unknown key gives an empty string.
  for (const auto& [name, value] : defaults.Parameters())
    if (name == key) return value;
  return {};
}

// No number is substituted for text that does not parse, so callers must handle the empty result.
// The log quotes key and text to show what arrived.
std::optional<int> GetIntParameter(std::string_view key, const engine::Object* context) {
  std::string text = GetParameter(key);
  std::optional<int> value = ParseInt(text);
  if (!value)
    engine::Debug::LogError(engine::Format("Remote parameter {0} = \"{1}\" is not an integer", key, text), context);
  return value;
}

int GetStoredInt(std::string_view key, int defaultValue) {
  // The type is spelled out as int32_t here and in SetStoredInt, so both sides use the same stored
  // type.
  return Vantor::StorageModule::GetValue<int32_t>(key, defaultValue);
}

void SetStoredInt(std::string_view key, int value) { Vantor::StorageModule::SetValue<int32_t>(key, value); }

int ResumeBuildIndex() { return Vantor::Preloader::MainSceneIndex(); }

bool NetworkReachable() { return Vantor::NetworkReachable(); }

}  // namespace hushwing::flow
