/*
 * Simulates a backend's dependency check, analytics log and remote configuration, with outcomes
 * and delays taken from a profile. Remote values move in two steps: a fetch that succeeds parks
 * them in fetched_, and only Activate copies them to active_, where GetValue looks before the
 * defaults. Activated values are also kept in a file once SetStoragePath has named one. Fetch,
 * Activate and the dependency check report through DeliverOnMainThread rather than calling back
 * directly.
 */
#include "platform/backend.h"

#include <stdexcept>

#include "engine/core/atomic_file.h"
#include "engine/core/format.h"
#include "engine/core/json_error.h"
#include "engine/core/log.h"

namespace platform {

BackendApp::BackendApp(const BackendProfile& profile, const Clock& now) : profile_(profile), now_(now) {}

void BackendApp::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
  calls_.Add("CheckAndFixDependencies()");
  // Read now and captured by value, so the status reported is the one in force at the call, not at
  // delivery.
  DependencyStatus status = profile_.dependencyStatus;
  DeliverOnMainThread(now_, now_() + profile_.checkSeconds, alive_, [status, done = std::move(done)] {
    if (done) done(status);
  });
}

namespace {
nlohmann::ordered_json ParametersJson(const std::vector<Parameter>& parameters) {
  auto out = nlohmann::ordered_json::object();
  // Each value keeps its own JSON type. A repeated name overwrites the earlier value.
  for (const auto& p : parameters) std::visit([&](const auto& v) { out[p.name] = v; }, p.value);
  return out;
}
std::string Dump(const nlohmann::ordered_json& json) {
  // The replace handler substitutes invalid UTF-8; the default one would throw, so a badly encoded
  // parameter would break logging.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
}  // namespace

void BackendAnalytics::LogEvent(std::string_view name) {
  calls_.Add("LogEvent(" + std::string(name) + ")");
  events_.Write("backend_analytics", name, nlohmann::ordered_json::object());
}

void BackendAnalytics::LogEvent(std::string_view name, const std::vector<Parameter>& parameters) {
  auto params = ParametersJson(parameters);
  calls_.Add("LogEvent(" + std::string(name) + ", " + Dump(params) + ")");
  events_.Write("backend_analytics", name, params);
}

void BackendAnalytics::SetUserProperty(std::string_view name, std::string_view value) {
  calls_.Add("SetUserProperty(" + std::string(name) + ", " + std::string(value) + ")");
  events_.Write("backend_analytics", name, {{"value", value}}, RecordKind::UserProperty);
}

void BackendAnalytics::SetAnalyticsCollectionEnabled(bool enabled) {
  calls_.Add("SetAnalyticsCollectionEnabled(" + engine::ToString(enabled) + ")");
  events_.Write("backend_analytics", "analytics_collection", {{"value", enabled}}, RecordKind::Consent);
  collectionEnabled_ = enabled;
}

std::string_view FetchStatusName(FetchStatus status) {
  switch (status) {
    case FetchStatus::Success: return "Success";
    case FetchStatus::Failure: return "Failure";
    case FetchStatus::Pending: return "Pending";
  }
  return "Pending";
}

RemoteConfig::RemoteConfig(const RemoteConfigProfile& profile, const Clock& now, const Network& network)
    : profile_(profile), now_(now), network_(network) {}

void RemoteConfig::SetDefaults(std::map<std::string, std::string> defaults) {
  calls_.Add("SetDefaults(" + engine::ToString(defaults.size()) + ")");
  // Replaces the whole set: keys from an earlier call that are missing here are gone.
  defaults_ = {defaults.begin(), defaults.end()};
}

void RemoteConfig::Fetch(double cacheExpirationSeconds, std::function<void()> done) {
  calls_.Add("Fetch(" + engine::ToString(cacheExpirationSeconds) + ")");
  const double now = now_();
  FetchStatus status = FetchStatus::Success;
  FetchFailureReason reason = FetchFailureReason::Invalid;
  double due = now + profile_.fetchSeconds;
  // With a success at 100 s and an expiration of 60, a fetch at 159 s is served from the cache and
  // one at 160 s is not. An expiration of zero or less bypasses the cache. This is tested first,
  // so a fresh cache answers even when the network is unreachable.
  bool fromCache = everSucceeded_ && cacheExpirationSeconds > 0 && now - lastSuccessTime_ < cacheExpirationSeconds;
  if (fromCache) {
    due = now;
  } else if (profile_.fetchOutcome == FetchOutcome::Never) {
    // Nothing is scheduled, so done is never called and the last fetch status stays as it was.
    return;
  } else if (!network_.reachable()) {
    status = FetchStatus::Failure;
    reason = FetchFailureReason::Error;
  } else if (profile_.fetchOutcome == FetchOutcome::Failure) {
    status = FetchStatus::Failure;
    reason = profile_.failureReason;
  } else if (profile_.fetchOutcome == FetchOutcome::Pending) {
    status = FetchStatus::Pending;
  }
  // The outcome is fixed at the call, but Complete reads the profile's values at delivery. It runs
  // before done, so done already sees the new status and may call Activate.
  DeliverOnMainThread(now_, due, alive_, [this, status, reason, fromCache, done = std::move(done)] {
    Complete(status, reason, fromCache);
    if (done) done();
  });
}

void RemoteConfig::SetFetchOutcome(FetchOutcome outcome, std::optional<FetchFailureReason> reason) {
  // Without a reason the previous one stays in force, and the log line shows it.
  if (reason) profile_.failureReason = *reason;
  profile_.fetchOutcome = outcome;
  calls_.Add("SetFetchOutcome(" + std::string(FetchOutcomeName(outcome)) + ", " +
             std::string(FetchFailureReasonName(profile_.failureReason)) + ")");
}

void RemoteConfig::Complete(FetchStatus status, FetchFailureReason reason, bool fromCache) {
  info_.lastFetchStatus = status;
  if (status == FetchStatus::Failure) info_.lastFetchFailureReason = reason;
  // A cached answer updates the status only. Leaving lastSuccessTime_ alone makes the cache age
  // from the last real fetch, so repeated cached fetches cannot extend it.
  if (status != FetchStatus::Success || fromCache) return;
  fetched_ = {profile_.values.begin(), profile_.values.end()};
  fetchedPending_ = true;
  lastSuccessTime_ = now_();
  everSucceeded_ = true;
}

void RemoteConfig::Activate(std::function<void(bool)> done) {
  calls_.Add("Activate()");
  DeliverOnMainThread(now_, now_(), alive_, [this, done = std::move(done)] {
    // Evaluated at delivery, so a fetch completing in between is included. Fetching values equal
    // to the active ones reports false and skips the file write.
    bool changed = fetchedPending_ && fetched_ != active_;
    if (fetchedPending_) active_ = fetched_;
    fetchedPending_ = false;
    if (changed) StoreActive();
    if (done) done(changed);
  });
}

void RemoteConfig::SetStoragePath(std::filesystem::path path) {
  storagePath_ = std::move(path);
  engine::RemoveStaleTemp(storagePath_.string());
  std::string text, problem;
  try {
    switch (engine::ReadWholeFile(storagePath_.string(), text, problem, 4 * 1024 * 1024)) {
      // The path stays set, so the first activation that changes something creates the file.
      case engine::ReadStatus::Missing: return;
      case engine::ReadStatus::Unreadable:
        // Not damage: the file stays as it is, and this run keeps its values to itself.
        engine::Debug::LogError("Remote configuration file '" + storagePath_.string() + "' " + problem +
                                "; it is left as it is and this run will not write it.");
        // StoreActive does nothing while the path is empty.
        storagePath_.clear();
        return;
      // Joins the parse errors in the handler below, which moves the file aside.
      case engine::ReadStatus::Failed: throw std::runtime_error(problem);
      case engine::ReadStatus::Ok: break;
    }
    nlohmann::json doc = engine::ParseJson(text);
    // Filled separately and moved in at the end, so a missing "active" or a non-string value
    // throws before active_ is touched.
    std::map<std::string, std::string, std::less<>> values;
    for (auto& [key, value] : doc.at("active").items()) values[key] = value.get<std::string>();
    active_ = std::move(values);
  } catch (const std::exception& e) {
    std::string aside = engine::SetAside(storagePath_.string());
    engine::Debug::LogError("Remote configuration file '" + storagePath_.string() + "' is damaged (" + e.what() +
                            "); it was moved to '" + aside + "' and the remote values start empty.");
  }
}

void RemoteConfig::StoreActive() const {
  if (storagePath_.empty()) return;
  nlohmann::json doc = {{"active", active_}};
  std::string error;
  // A failed write is only logged; the activated values still apply in memory.
  if (!engine::WriteFileAtomically(storagePath_.string(), doc.dump(1), &error))
    engine::Debug::LogError("Remote configuration could not be kept: " + error);
}

ConfigValue RemoteConfig::GetValue(std::string_view key) const {
  calls_.Add("GetValue(" + std::string(key) + ")");
  // Presence decides, not content: an active empty string still hides the default.
  if (auto it = active_.find(key); it != active_.end()) return {it->second, ValueSource::Remote};
  if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, ValueSource::Default};
  return {"", ValueSource::Static};
}

}  // namespace platform
