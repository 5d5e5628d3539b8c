// A simulated device: its network, the backend's answers, sign-in, ad fill and a random seed.
// Loaded from JSON under content/profiles/; every field is optional and defaults to the values
// below, which are those of content/profiles/default.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_fields.h"

namespace platform {

enum class Reachability { NotReachable, ViaCarrierData, ViaLocalNetwork };

// The backend library's answer to its dependency check.
enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdating,
  UnavailableUpdateRequired,
  UnavailableOther,
};
std::string_view DependencyStatusName(DependencyStatus status);

// How the remote configuration fetch ends: the last fetch status it reports, or Never.
enum class FetchOutcome { Success, Failure, Pending, Never };
enum class FetchFailureReason { Invalid, Throttled, Error };
std::string_view FetchFailureReasonName(FetchFailureReason reason);
std::string_view FetchOutcomeName(FetchOutcome outcome);

enum class AdapterState { NotReady, Ready };

struct NetworkProfile {
  Reachability reachability = Reachability::ViaLocalNetwork;
  bool pingAnswered = true;         // false: reachable, yet no ping ever replies
  double pingReplySeconds = 0.02;   // base reply time
  double pingJitterSeconds = 0.01;  // plus up to this much, drawn from the seed
};

struct BackendProfile {
  DependencyStatus dependencyStatus = DependencyStatus::Available;
  double checkSeconds = 0.05;
};

struct RemoteConfigProfile {
  FetchOutcome fetchOutcome = FetchOutcome::Success;
  FetchFailureReason failureReason = FetchFailureReason::Error;  // used when the outcome is Failure
  double fetchSeconds = 0.2;
  std::map<std::string, std::string> values;  // what a successful fetch brings
};

struct SocialGamingProfile {
  bool signInSucceeds = true;
  double seconds = 0.1;  // until a sign-in or score report calls back
};

struct AdFormatProfile {
  double fill = 1.0;  // chance that a load fills, drawn from the seed
  double loadSeconds = 0.5;
  int failFirstLoads = 0;  // this many loads fail before fill applies
  int failShows = 0;       // this many shows fail
  int failureCode = 3;     // error code of failed loads: 0 internal, 1 invalid request, 2 network, 3 no fill
  double showSeconds = 5;  // how long a shown ad stays open before it closes by itself
};

struct RewardedAdProfile : AdFormatProfile {
  std::string rewardType = "Reward";
  double rewardAmount = 1;
  int withholdRewards = 0;  // this many watched videos close without the reward notification
};

struct AdAdapterProfile {
  std::string name;
  AdapterState state = AdapterState::Ready;
};

struct AdsProfile {
  double initSeconds = 0.1;
  std::vector<AdAdapterProfile> adapters = {
      {"AppLovin", AdapterState::Ready}, {"AdColony", AdapterState::Ready}, {"ThirdNetwork", AdapterState::Ready}};
  AdFormatProfile interstitial;
  RewardedAdProfile rewarded;
  AdFormatProfile banner;
};

// What changes on the device at one moment of a run; fields left unset stay as they were.
struct DeviceChange {
  double at = 0;  // seconds of real time since start-up
  std::optional<Reachability> reachability;
  std::optional<bool> pingAnswered;
  std::optional<FetchOutcome> fetchOutcome;
  std::optional<FetchFailureReason> failureReason;
  std::optional<double> interstitialFill, rewardedFill, bannerFill;
};

struct DeviceProfile {
  std::string description;
  uint32_t seed = 1;
  NetworkProfile network;
  BackendProfile backend;
  RemoteConfigProfile remoteConfig;
  SocialGamingProfile socialGaming;
  AdsProfile ads;
  std::vector<DeviceChange> timeline;  // in time order
};

// Names as profiles write them ("none", "Failure", "Throttled"); nullopt for any other text.
std::optional<Reachability> ReachabilityNamed(std::string_view name);
std::optional<FetchOutcome> FetchOutcomeNamed(std::string_view name);
std::optional<FetchFailureReason> FetchFailureReasonNamed(std::string_view name);

// The change as text, its fields in a fixed order: "network none, fetch Failure (Error)".
std::string DescribeChange(const DeviceChange& change);

// Throw ConfigFileError naming the file and the field.
DeviceProfile LoadDeviceProfile(const std::filesystem::path& path);
DeviceProfile ParseDeviceProfile(std::string_view json, const std::string& source);

}  // namespace platform
