/*
 * Turns a JSON device profile into a DeviceProfile and converts between the profile's enums and
 * their text names. Both loaders go through ReadProfile, which works section by section, giving
 * most numbers an allowed range and sorting the timeline by time. The name tables serve both
 * directions: reading enum fields, and the public lookups and DescribeChange, which puts a
 * timeline change into words.
 */
#include "platform/device_profile.h"

#include <algorithm>
#include <utility>

#include "engine/core/format.h"

namespace platform {

namespace {

constexpr double kMaxSeconds = 86400;  // a day: anything longer is a typo, not a latency

// Name and value pairs, searched from the front. The names are views of string literals, so they
// stay valid for the whole run.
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

// The match is exact and case-sensitive: "Success" is found in kFetchOutcome, "success" gives
// nullopt.
template <typename E>
std::optional<E> Named(const Names<E>& names, std::string_view text) {
  for (const auto& [name, v] : names)
    if (name == text) return v;
  return std::nullopt;
}

// The reverse of Named. A value with no entry in the table comes back as "Unknown", so a new enum
// value needs a table entry to be readable and printable.
template <typename E>
std::string_view NameOf(const Names<E>& names, E value) {
  for (const auto& [name, v] : names)
    if (v == value) return name;
  return "Unknown";
}

void ReadAdFormat(JsonFields& f, AdFormatProfile& out) {
  // A share from 0 to 1, the same range that a timeline change's adFill accepts.
  f.Read("fill", out.fill, 0.0, 1.0);
  f.Read("loadSeconds", out.loadSeconds, 0.0, kMaxSeconds);
  f.Read("failFirstLoads", out.failFirstLoads, 0, 1000000);
  f.Read("failShows", out.failShows, 0, 1000000);
  f.Read("failureCode", out.failureCode, 0, 3);
  f.Read("showSeconds", out.showSeconds, 0.0, kMaxSeconds);
}

void ReadRewarded(JsonFields& f, RewardedAdProfile& out) {
  // Rewarded ads take all the common format fields from the same object, then add their own.
  ReadAdFormat(f, out);
  f.Read("rewardType", out.rewardType);
  f.Read("rewardAmount", out.rewardAmount, 0.0, 1e9);
  f.Read("withholdRewards", out.withholdRewards, 0, 1000000);
}

void ReadAds(JsonFields& f, AdsProfile& out) {
  f.Read("initSeconds", out.initSeconds, 0.0, kMaxSeconds);
  // A list in the document replaces the adapters already in `out` instead of adding to them, so an
  // empty array leaves none. Without the key, the existing adapters stay.
  if (f.Has("adapters")) out.adapters.clear();
  f.ReadArrayOfObjects("adapters", [&](JsonFields& a) {
    AdAdapterProfile adapter;
    a.Read("name", adapter.name);
    a.ReadEnum("state", adapter.state, kAdapterState);
    // Checked after reading, so a missing name and an empty one are rejected alike.
    if (adapter.name.empty()) a.Fail("name", "expected the adapter's name");
    out.adapters.push_back(std::move(adapter));
  });
  f.ReadObject("interstitial", [&](JsonFields& g) { ReadAdFormat(g, out.interstitial); });
  f.ReadObject("rewarded", [&](JsonFields& g) { ReadRewarded(g, out.rewarded); });
  f.ReadObject("banner", [&](JsonFields& g) { ReadAdFormat(g, out.banner); });
}

// Reads `key` into `out` only when the field is there, so that an unset field changes nothing.
template <typename T, typename Read>
void ReadIfPresent(JsonFields& f, std::string_view key, std::optional<T>& out, Read read) {
  // Without this test a missing field would still set `out` to T{}: a change that leaves out
  // pingAnswered would then carry false and turn ping replies off.
  if (!f.Has(key)) return;
  T value{};
  read(value);
  out = value;
}

DeviceChange ReadChange(JsonFields& c) {
  DeviceChange change;
  // The time is the one required field; otherwise a forgotten "at" would leave the change at its
  // default time unnoticed.
  if (!c.Has("at")) c.Fail("at", "expected the change's time in seconds");
  // The limit is wider than kMaxSeconds because this is a point on the device's clock, not a
  // latency: 1e7 seconds is about 115 days.
  c.Read("at", change.at, 0.0, 1e7);
  ReadIfPresent(c, "network", change.reachability, [&](auto& v) { c.ReadEnum("network", v, kReachability); });
  ReadIfPresent(c, "pingAnswered", change.pingAnswered, [&](auto& v) { c.Read("pingAnswered", v); });
  ReadIfPresent(c, "fetchOutcome", change.fetchOutcome, [&](auto& v) { c.ReadEnum("fetchOutcome", v, kFetchOutcome); });
  // May be given without fetchOutcome; Device::Apply then keeps the current outcome and changes
  // only the reason.
  ReadIfPresent(c, "failureReason", change.failureReason,
                [&](auto& v) { c.ReadEnum("failureReason", v, kFailureReason); });
  // One nested object feeds three separate optionals, so a change can alter the fill of one ad
  // format and leave the other two alone.
  c.ReadObject("adFill", [&](JsonFields& fill) {
    ReadIfPresent(fill, "interstitial", change.interstitialFill,
                  [&](auto& v) { fill.Read("interstitial", v, 0.0, 1.0); });
    ReadIfPresent(fill, "rewarded", change.rewardedFill, [&](auto& v) { fill.Read("rewarded", v, 0.0, 1.0); });
    ReadIfPresent(fill, "banner", change.bannerFill, [&](auto& v) { fill.Read("banner", v, 0.0, 1.0); });
  });
  return change;
}

DeviceProfile ReadProfile(const ConfigJson& config, const std::string& source) {
  // Starts from DeviceProfile's own defaults, which remain wherever nothing is read over them.
  DeviceProfile p;
  JsonFields f(config, source);
  f.Read("description", p.description);
  // Device passes this one seed to both the network and the ad network.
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
  f.ReadArrayOfObjects("timeline", [&](JsonFields& c) { p.timeline.push_back(ReadChange(c)); });
  // The file may list changes in any order. The sort is stable, so changes with equal times keep
  // their file order: times 5, 2, 5 become 2, then the first 5, then the second. Device's
  // constructor queues them in this sequence.
  std::stable_sort(p.timeline.begin(), p.timeline.end(), [](auto& a, auto& b) { return a.at < b.at; });
  f.Finish();
  return p;
}

}  // namespace

// These wrappers expose the lookups while the tables stay private to this file. The returned views
// need no copying, as they refer to literals.
std::string_view DependencyStatusName(DependencyStatus status) { return NameOf(kDependencyStatus, status); }
std::string_view FetchFailureReasonName(FetchFailureReason reason) { return NameOf(kFailureReason, reason); }
std::string_view FetchOutcomeName(FetchOutcome outcome) { return NameOf(kFetchOutcome, outcome); }

// An unknown name gives nullopt, leaving the caller to decide how to report it.
std::optional<Reachability> ReachabilityNamed(std::string_view name) { return Named(kReachability, name); }
std::optional<FetchOutcome> FetchOutcomeNamed(std::string_view name) { return Named(kFetchOutcome, name); }
std::optional<FetchFailureReason> FetchFailureReasonNamed(std::string_view name) { return Named(kFailureReason, name); }

// Lists only the fields that are set, in a fixed order and without the time, which Device::Apply
// logs separately.
std::string DescribeChange(const DeviceChange& c) {
  std::string out;
  // Puts the separator before every part except the first: reachability NotReachable with
  // pingAnswered false gives "network none, pings unanswered".
  auto add = [&out](std::string part) { out += (out.empty() ? "" : ", ") + part; };
  auto fill = [&](const char* format, const std::optional<double>& v) {
    // Tests presence, not the number, so a fill of 0 is still described.
    if (v) add(std::string(format) + " fill " + engine::ToString(*v));
  };
  if (c.reachability) add("network " + std::string(NameOf(kReachability, *c.reachability)));
  // The first test asks whether the field is set, the second reads its value; an explicit false
  // must still be reported.
  if (c.pingAnswered) add(*c.pingAnswered ? "pings answered" : "pings unanswered");
  if (c.fetchOutcome) add("fetch " + std::string(FetchOutcomeName(*c.fetchOutcome)));
  if (c.failureReason) add("fetch failure reason " + std::string(FetchFailureReasonName(*c.failureReason)));
  fill("interstitial", c.interstitialFill);
  fill("rewarded", c.rewardedFill);
  fill("banner", c.bannerFill);
  // A change holding only a time is valid, and this keeps its log line from being blank.
  return out.empty() ? "nothing" : out;
}

DeviceProfile LoadDeviceProfile(const std::filesystem::path& path) {
  // The path also serves as the source name passed along with the parsed document.
  return ReadProfile(ReadConfigFile(path), path.string());
}

DeviceProfile ParseDeviceProfile(std::string_view json, const std::string& source) {
  // `source` is only a label here; no file is opened under that name.
  return ReadProfile(ParseConfigJson(json, source), source);
}

}  // namespace platform
