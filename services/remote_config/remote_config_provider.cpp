/*
 * Answers parameter lookups by text key and announces when the configuration is ready. The base
 * class has only the defaults and completes within Init. The derived class starts a backend fetch
 * in Init, and its callback, CompleteFetch, reports the outcome and raises the same FetchComplete
 * event, so listeners need not know which provider is in use. A failed fetch completes too, and
 * lookups fall back to the defaults.
 */
#include "services/remote_config/remote_config_provider.h"

#include "engine/core/log.h"
#include "platform/device.h"
#include "services/analytics/analytics_provider.h"
#include "services/global_constants.h"
#include "services/service_provider.h"
#include "services/storage_module.h"

namespace Vantor {

std::string BaseRemoteConfigProvider::GetParameter(std::string_view key) {
  // Find returns a pointer into the table, so the text is copied out. A missing key gives an empty
  // text without a log entry, unlike in the derived class.
  const std::string* value = _settings->Find(key);
  return value ? *value : std::string();
}

void BaseRemoteConfigProvider::Init() {
  // Starting afresh discards parameters added earlier, so extra defaults have to be added after
  // Init.
  _settings = std::make_unique<RemoteConfigSettings>();
  InvokeFetchComplete();
}

void BaseRemoteConfigProvider::InvokeFetchComplete() {
  // Set before the event is raised, so a listener that asks FetchCompleted gets true.
  _fetchCompleted = true;
  FetchComplete.Invoke();
}

void RemoteConfigProvider::Init() {
  _settings = std::make_unique<RemoteConfigSettings>();
  _fetchRequestedTime = engine::Time::realtimeSinceStartup();
  // The fetch may finish after this component is destroyed; the checked reference then turns the
  // callback into nothing.
  engine::Ref<RemoteConfigProvider> self(this);
  platform::Device::Current().remoteConfig().Fetch(0.0, [self] {
    if (self) self->CompleteFetch();
  });
}

void RemoteConfigProvider::CompleteFetch() {
  platform::RemoteConfig& backend = platform::Device::Current().remoteConfig();
  const platform::FetchInfo info = backend.info();
  // The payload is built up in steps: the status comes first, a failure reason is added only on
  // failure, and the elapsed seconds come last.
  platform::EventParams payload{{"fetch_status", std::string(platform::FetchStatusName(info.lastFetchStatus))}};
  switch (info.lastFetchStatus) {
    case platform::FetchStatus::Pending:
      engine::Debug::Log("RemoteConfigProvider: FireBaseRemoteConfig: <color=red>LastFetchStatus.Pending</color>");
      break;
    case platform::FetchStatus::Failure:
      payload.emplace_back("failure_reason",
                           std::string(platform::FetchFailureReasonName(info.lastFetchFailureReason)));
      if (info.lastFetchFailureReason == platform::FetchFailureReason::Throttled)
        engine::Debug::Log(
            "RemoteConfigProvider: FireBaseRemoteConfig: Fetch failed <color=red>FetchFailureReason.Throttled</color>");
      else if (info.lastFetchFailureReason == platform::FetchFailureReason::Error)
        engine::Debug::Log(
            "RemoteConfigProvider: FireBaseRemoteConfig: Fetch failed <color=red>FetchFailureReason.Error</color>");
      break;
    case platform::FetchStatus::Success:
      backend.Activate();  // not waited for
      break;
  }
  payload.emplace_back("seconds", engine::Time::realtimeSinceStartup() - _fetchRequestedTime);
  AnalyticsProvider* analytics = ServiceProvider::Analytics();
  // Analytics is optional; without it the events are skipped, but the fetch still completes for
  // the listeners.
  if (analytics) analytics->SendEvent(GlobalConstants::RemoteConfigFetchComplete, payload);
  InvokeFetchComplete();
  const bool success = info.lastFetchStatus == platform::FetchStatus::Success;
  if (success && analytics) analytics->SendEvent(GlobalConstants::RemoteConfigSuccessfulFetch);
  // The key is stored after the first handled fetch whatever its outcome. The event therefore goes
  // out only if that very fetch succeeded and analytics was present.
  if (!StorageModule::HasKey(GlobalConstants::FirstOpenForAb)) {
    if (success && analytics) analytics->SendEvent(GlobalConstants::FirstOpenForAb);
    StorageModule::SetValue<bool>(GlobalConstants::FirstOpenForAb, true);
  }
}

std::string RemoteConfigProvider::GetParameter(std::string_view key) {
  try {
    std::string remote = platform::Device::Current().remoteConfig().GetValue(key).text;
    // An empty remote text counts as no value, so a parameter cannot be set to empty remotely
    // while it has a non-empty default.
    if (!remote.empty()) return remote;
    const std::string* value = _settings->Find(key);
    if (!value) {
      engine::Debug::LogError("RemoteConfigProvider: You are trying to get not assigned parameter. Key = " +
                              std::string(key));
      return {};
    }
    return *value;
  } catch (const std::exception& e) {
    // A standard exception from the lookup is logged and becomes an empty text, the same result as
    // for an unknown key.
    engine::Debug::LogException(e, this);
    return {};
  }
}

HUSHWING_COMPONENT(BaseRemoteConfigProvider) {}
HUSHWING_COMPONENT(RemoteConfigProvider) { type.Inherit<BaseRemoteConfigProvider>(); }

}  // namespace Vantor
