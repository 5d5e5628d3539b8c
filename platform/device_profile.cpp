#include "platform/device_profile.h"

#include <utility>

namespace platform {

namespace {

constexpr double kMaxSeconds = 86400;  // a day: anything longer is a typo, not a latency

template <typename E>
using Names = std::vector<std::pair<std::string_view, E>>;

const Names<Reachability> kReachability = {{"none", Reachability::NotReachable},
                                           {"carrier", Reachability::ViaCarrierData},
                                           {"local", Reachability::ViaLocalNetwork}};

const Names<DependencyStatus> kDependencyStatus = {
    {"Available", DependencyStatus::Available},
    {"UnavailableDisabled", DependencyStatus::UnavailableDisabled},
    {"UnavailableInvalid", DependencyStatus::UnavailableInvalid},
    {"UnavailableMissing", DependencyStatus::UnavailableMissing},
    {"UnavailablePermission", DependencyStatus::UnavailablePermission},
    {"UnavailableUpdating", DependencyStatus::UnavailableUpdating},
    {"UnavailableUpdateRequired", DependencyStatus::UnavailableUpdateRequired},
    {"UnavailableOther", DependencyStatus::UnavailableOther}};

const Names<FetchOutcome> kFetchOutcome = {{"Success", FetchOutcome::Success},
                                           {"Failure", FetchOutcome::Failure},
                                           {"Pending", FetchOutcome::Pending},
                                           {"Never", FetchOutcome::Never}};

const Names<FetchFailureReason> kFailureReason = {{"Invalid", FetchFailureReason::Invalid},
                                                  {"Throttled", FetchFailureReason::Throttled},
                                                  {"Error", FetchFailureReason::Error}};

const Names<AdapterState> kAdapterState = {{"NotReady", AdapterState::NotReady}, {"Ready", AdapterState::Ready}};

template <typename E>
std::string_view NameOf(const Names<E>& names, E value) {
  for (const auto& [name, v] : names)
    if (v == value) return name;
  return "Unknown";
}

void ReadAdFormat(JsonFields& f, AdFormatProfile& out) {
  f.Read("fill", out.fill, 0.0, 1.0);
  f.Read("loadSeconds", out.loadSeconds, 0.0, kMaxSeconds);
  f.Read("failFirstLoads", out.failFirstLoads, 0, 1000000);
  f.Read("failShows", out.failShows, 0, 1000000);
  f.Read("failureCode", out.failureCode, 0, 3);
  f.Read("showSeconds", out.showSeconds, 0.0, kMaxSeconds);
}

void ReadRewarded(JsonFields& f, RewardedAdProfile& out) {
  ReadAdFormat(f, out);
  f.Read("rewardType", out.rewardType);
  f.Read("rewardAmount", out.rewardAmount, 0.0, 1e9);
  f.Read("withholdRewards", out.withholdRewards, 0, 1000000);
}

void ReadAds(JsonFields& f, AdsProfile& out) {
  f.Read("initSeconds", out.initSeconds, 0.0, kMaxSeconds);
  if (f.Has("adapters")) out.adapters.clear();
  f.ReadArrayOfObjects("adapters", [&](JsonFields& a) {
    AdAdapterProfile adapter;
    a.Read("name", adapter.name);
    a.ReadEnum("state", adapter.state, kAdapterState);
    if (adapter.name.empty()) a.Fail("name", "expected the adapter's name");
    out.adapters.push_back(std::move(adapter));
  });
  f.ReadObject("interstitial", [&](JsonFields& g) { ReadAdFormat(g, out.interstitial); });
  f.ReadObject("rewarded", [&](JsonFields& g) { ReadRewarded(g, out.rewarded); });
  f.ReadObject("banner", [&](JsonFields& g) { ReadAdFormat(g, out.banner); });
}

DeviceProfile ReadProfile(const nlohmann::json& doc, const std::string& source) {
  DeviceProfile p;
  JsonFields f(doc, source);
  f.Read("description", p.description);
  f.Read("seed", p.seed);
  f.ReadObject("network", [&](JsonFields& n) {
    n.ReadEnum("reachability", p.network.reachability, kReachability);
    n.Read("pingAnswered", p.network.pingAnswered);
    n.Read("pingReplySeconds", p.network.pingReplySeconds, 0.0, kMaxSeconds);
    n.Read("pingJitterSeconds", p.network.pingJitterSeconds, 0.0, kMaxSeconds);
  });
  f.ReadObject("backend", [&](JsonFields& b) {
    b.ReadEnum("dependencyStatus", p.backend.dependencyStatus, kDependencyStatus);
    b.Read("checkSeconds", p.backend.checkSeconds, 0.0, kMaxSeconds);
  });
  f.ReadObject("remoteConfig", [&](JsonFields& r) {
    r.ReadEnum("fetchOutcome", p.remoteConfig.fetchOutcome, kFetchOutcome);
    r.ReadEnum("failureReason", p.remoteConfig.failureReason, kFailureReason);
    r.Read("fetchSeconds", p.remoteConfig.fetchSeconds, 0.0, kMaxSeconds);
    r.Read("values", p.remoteConfig.values);
  });
  f.ReadObject("socialGaming", [&](JsonFields& s) {
    s.Read("signInSucceeds", p.socialGaming.signInSucceeds);
    s.Read("seconds", p.socialGaming.seconds, 0.0, kMaxSeconds);
  });
  f.ReadObject("ads", [&](JsonFields& a) { ReadAds(a, p.ads); });
  f.Finish();
  return p;
}

}  // namespace

std::string_view DependencyStatusName(DependencyStatus status) { return NameOf(kDependencyStatus, status); }
std::string_view FetchFailureReasonName(FetchFailureReason reason) { return NameOf(kFailureReason, reason); }

DeviceProfile LoadDeviceProfile(const std::filesystem::path& path) {
  return ReadProfile(ReadConfigFile(path), path.string());
}

DeviceProfile ParseDeviceProfile(std::string_view json, const std::string& source) {
  return ReadProfile(ParseConfigJson(json, source), source);
}

}  // namespace platform
