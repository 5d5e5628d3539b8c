// The backend SDK: its dependency check, its analytics service and its remote configuration.
// Completions continue on the main thread (see DeliverOnMainThread) after the profile's latency.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/clock.h"
#include "platform/device_profile.h"
#include "platform/network.h"
#include "platform/recording.h"

namespace platform {

class BackendApp {
 public:
  BackendApp(const BackendProfile& profile, const Clock& now);

  // Calls back on the main thread with the profile's status, after its checkSeconds.
  void CheckAndFixDependencies(std::function<void(DependencyStatus)> done);

  // "CheckAndFixDependencies()".
  const CallLog& calls() const { return calls_; }

 private:
  BackendProfile profile_;
  const Clock& now_;
  std::shared_ptr<int> alive_ = std::make_shared<int>();
  CallLog calls_;
};

// One event parameter, as the backend takes it: a name and a text or whole-number value.
struct Parameter {
  std::string name;
  std::variant<std::string, int64_t> value;
};

class BackendAnalytics {
 public:
  explicit BackendAnalytics(EventsWriter& events) : events_(events) {}

  void LogEvent(std::string_view name);
  void LogEvent(std::string_view name, const std::vector<Parameter>& parameters);
  void SetUserProperty(std::string_view name, std::string_view value);
  void SetAnalyticsCollectionEnabled(bool enabled);
  bool collectionEnabled() const { return collectionEnabled_; }

  // "LogEvent(name)", "LogEvent(name, {"key":"text","n":3,...})" with parameters in the order given,
  // "SetUserProperty(name, value)", "SetAnalyticsCollectionEnabled(True)".
  const CallLog& calls() const { return calls_; }

 private:
  EventsWriter& events_;
  bool collectionEnabled_ = true;
  CallLog calls_;
};

enum class FetchStatus { Success, Failure, Pending };
std::string_view FetchStatusName(FetchStatus status);

// Where a value came from: nothing (empty text), the defaults, or an activated fetch.
enum class ValueSource { Static, Default, Remote };

struct FetchInfo {
  FetchStatus lastFetchStatus = FetchStatus::Pending;                       // Pending until a fetch has completed
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;  // meaningful after Failure
};

struct ConfigValue {
  std::string text;
  ValueSource source = ValueSource::Static;
};

// Values move from a completed fetch to the active set only at Activate, which itself completes
// one frame later: a reader in the fetch's completion still sees the values active before it.
class RemoteConfig {
 public:
  RemoteConfig(const RemoteConfigProfile& profile, const Clock& now, const Network& network);

  void SetDefaults(std::map<std::string, std::string> defaults);

  // Completes on the main thread after the profile's fetchSeconds with its outcome; an outcome of
  // Never never calls back. Unreachable network: Failure with reason Error. A fetch within
  // `cacheExpirationSeconds` of the last successful one completes as Success without the network.
  void Fetch(double cacheExpirationSeconds, std::function<void()> done);
  const FetchInfo& info() const { return info_; }
  // How later fetches end (the profile's fetchOutcome, and its failureReason when given).
  void SetFetchOutcome(FetchOutcome outcome, std::optional<FetchFailureReason> reason = std::nullopt);
  FetchOutcome fetchOutcome() const { return profile_.fetchOutcome; }

  // Makes the last successful fetch active, on the main thread; `done` gets whether it changed
  // anything (false when there was nothing new to activate).
  void Activate(std::function<void(bool changed)> done = {});

  ConfigValue GetValue(std::string_view key) const;

  // Keeps the active values in this file across runs, as the real service keeps them on the
  // device: they are read now and written after every activation that changed them. A damaged
  // file is set aside and reported; the values start empty.
  void SetStoragePath(std::filesystem::path path);

  // "SetDefaults(n)", "Fetch(seconds)", "SetFetchOutcome(Failure, Error)", "Activate()", "GetValue(key)".
  const CallLog& calls() const { return calls_; }

 private:
  void Complete(FetchStatus status, FetchFailureReason reason, bool fromCache);
  void StoreActive() const;

  RemoteConfigProfile profile_;
  const Clock& now_;
  const Network& network_;
  std::map<std::string, std::string, std::less<>> defaults_;
  std::map<std::string, std::string, std::less<>> fetched_;
  std::map<std::string, std::string, std::less<>> active_;
  bool fetchedPending_ = false;  // a successful fetch not yet activated
  double lastSuccessTime_ = 0;
  bool everSucceeded_ = false;
  FetchInfo info_;
  std::filesystem::path storagePath_;
  std::shared_ptr<int> alive_ = std::make_shared<int>();
  mutable CallLog calls_;
};

}  // namespace platform
