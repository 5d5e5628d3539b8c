/*
 * Checks that device profiles are read from JSON strictly, and that mistakes are reported with the
 * file and the path of the field. Shipped files go through LoadDeviceProfile, while inline text
 * goes through ParseDeviceProfile with "p.json" as its label. Fields left out keep the values of a
 * default-constructed DeviceProfile, which is why the shipped default file is compared with one.
 * Timeline entries hold optional fields, are sorted by time and are turned into text by
 * DescribeChange. Refusals are ConfigFileError, and the tests depend on the exact start of its
 * message.
 */
#include "platform/device_profile.h"

#include <sys/stat.h>

#include "engine/core/json_error.h"

#include "platform_fixture.h"

namespace platform_test {
namespace {

using platform::ConfigFileError;
using platform::DeviceProfile;
using platform::FetchOutcome;
using platform::Reachability;

const std::filesystem::path kProfiles = std::filesystem::path(HUSHWING_CONTENT_DIR) / "profiles";

// Guards against the file and the in-class defaults drifting apart: a default changed in one place
// must be changed in the other. The adapters are compared by count alone, so a difference inside
// an adapter does not show here.
TEST(DeviceProfile, DefaultFileMatchesTheBuiltInDefaults) {
  DeviceProfile file = platform::LoadDeviceProfile(kProfiles / "default.json");
  DeviceProfile code;
  EXPECT_EQ(file.seed, code.seed);
  EXPECT_EQ(file.network.reachability, code.network.reachability);
  EXPECT_EQ(file.network.pingAnswered, code.network.pingAnswered);
  EXPECT_EQ(file.network.pingReplySeconds, code.network.pingReplySeconds);
  EXPECT_EQ(file.network.pingJitterSeconds, code.network.pingJitterSeconds);
  EXPECT_EQ(file.backend.dependencyStatus, code.backend.dependencyStatus);
  EXPECT_EQ(file.backend.checkSeconds, code.backend.checkSeconds);
  EXPECT_EQ(file.remoteConfig.fetchOutcome, code.remoteConfig.fetchOutcome);
  EXPECT_EQ(file.remoteConfig.fetchSeconds, code.remoteConfig.fetchSeconds);
  EXPECT_EQ(file.remoteConfig.values, code.remoteConfig.values);
  EXPECT_EQ(file.socialGaming.signInSucceeds, code.socialGaming.signInSucceeds);
  EXPECT_EQ(file.ads.adapters.size(), code.ads.adapters.size());
  EXPECT_EQ(file.ads.rewarded.loadSeconds, code.ads.rewarded.loadSeconds);
}

TEST(DeviceProfile, ShippedProfilesSayWhatTheirNamesSay) {
  DeviceProfile offline = platform::LoadDeviceProfile(kProfiles / "offline.json");
  EXPECT_EQ(offline.network.reachability, Reachability::NotReachable);
  EXPECT_EQ(offline.remoteConfig.fetchOutcome, FetchOutcome::Failure);
  EXPECT_FALSE(offline.socialGaming.signInSucceeds);
  EXPECT_EQ(offline.backend.checkSeconds, DeviceProfile{}.backend.checkSeconds);  // absent fields keep defaults

  // The network stays local in this profile, so a fetch that does not finish is a separate
  // condition from being offline.
  DeviceProfile never = platform::LoadDeviceProfile(kProfiles / "fetch_never.json");
  EXPECT_EQ(never.remoteConfig.fetchOutcome, FetchOutcome::Never);
  EXPECT_EQ(never.network.reachability, Reachability::ViaLocalNetwork);
}

TEST(DeviceProfile, ReadsEveryField) {
  // The seed 4000000000 is above the signed 32-bit maximum of 2147483647 but fits in unsigned 32
  // bits. The value 2 for checkSeconds shows that a whole number is accepted where a fraction is
  // allowed.
  DeviceProfile p = platform::ParseDeviceProfile(R"({
      "seed": 4000000000,
      "network": {"reachability": "carrier", "pingAnswered": false},
      "backend": {"dependencyStatus": "UnavailableMissing", "checkSeconds": 2},
      "remoteConfig": {"fetchOutcome": "Failure", "failureReason": "Throttled", "values": {"a": "1"}},
      "ads": {"adapters": [], "banner": {"fill": 0.25, "failFirstLoads": 3}}})",
                                                 "p.json");
  EXPECT_EQ(p.seed, 4000000000u);
  EXPECT_EQ(p.network.reachability, Reachability::ViaCarrierData);
  EXPECT_FALSE(p.network.pingAnswered);
  EXPECT_EQ(platform::DependencyStatusName(p.backend.dependencyStatus), "UnavailableMissing");
  EXPECT_EQ(p.backend.checkSeconds, 2.0);
  EXPECT_EQ(p.remoteConfig.failureReason, platform::FetchFailureReason::Throttled);
  EXPECT_EQ(p.remoteConfig.values.at("a"), "1");
  // An adapter list given as empty must stay empty and not fall back to a default list.
  EXPECT_TRUE(p.ads.adapters.empty());
  EXPECT_EQ(p.ads.banner.fill, 0.25);
  EXPECT_EQ(p.ads.banner.failFirstLoads, 3);
}

TEST(DeviceProfile, BadInputNamesTheFileAndTheField) {
  // The message is only the start of the expected text, so a case can stop before wording it does
  // not want to pin down, such as the JSON library's own explanation.
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"sede": 1})", "p.json: sede: unknown field"},
      {R"({"network": {"reachable": true}})", "p.json: network.reachable: unknown field"},
      {R"({"seed": "1"})", "p.json: seed: expected a whole number, got string"},
      {R"({"seed": -1})", "p.json: seed: expected a whole number from 0 to 4294967295, got -1"},
      {R"({"seed": 1.5})", "p.json: seed: expected a whole number, got number"},
      {R"({"network": {"pingAnswered": 1}})", "p.json: network.pingAnswered: expected true or false, got number"},
      {R"({"network": {"reachability": "wifi"}})",
       "p.json: network.reachability: unknown value \"wifi\"; expected one of \"none\", \"carrier\", \"local\""},
      {R"({"backend": {"checkSeconds": -0.5}})", "p.json: backend.checkSeconds: expected a number from 0 to 86400"},
      {R"({"backend": []})", "p.json: backend: expected an object, got array"},
      {R"({"remoteConfig": {"values": {"a": 1}}})", "p.json: remoteConfig.values.a: expected a string, got number"},
      {R"({"ads": {"rewarded": {"fill": 2}}})", "p.json: ads.rewarded.fill: expected a number from 0 to 1"},
      {R"({"ads": {"adapters": [{"name": "A", "state": "Busy"}]}})", "p.json: ads.adapters[0].state: unknown value"},
      {R"({"ads": {"adapters": [{"state": "Ready"}]}})", "p.json: ads.adapters[0].name: expected the adapter's name"},
      {R"({"ads": {"interstitial": {"failShows": 99999999999999999999}}})", "p.json: ads.interstitial.failShows:"},
      {R"({"timeline": [{"network": "none"}]})", "p.json: timeline[0].at: expected the change's time in seconds"},
      {R"({"timeline": [{"at": -1}]})", "p.json: timeline[0].at: expected a number from 0 to"},
      {R"({"timeline": [{"at": 1, "network": "off"}]})", "p.json: timeline[0].network: unknown value \"off\""},
      {R"({"timeline": [{"at": 1, "adFill": {"video": 1}}]})", "p.json: timeline[0].adFill.video: unknown field"},
      {R"({"timeline": [{"at": 1, "reachability": "none"}]})", "p.json: timeline[0].reachability: unknown field"},
      {"{\"timeline\": [{\"at\": 1}, {\"at\": 2,\n \"n\\u00e9\\t\": 1}]}",
       "p.json: timeline[1]: an unknown field at line 2, column 2"},
      {R"({"timeline": {}})", "p.json: timeline: expected an array"},
      {R"([])", "p.json: expected a JSON object at the top level"},
      {R"({"seed": 1,})", "p.json: not valid JSON"},
      {R"({"seed": 1e999})", "p.json: not valid JSON (seed: number overflow parsing '1e999')"},
      {"{\"network\": {\"reachability\": \"w\xff\"}}",
       "p.json: not valid JSON (network.reachability: parse error at line 1"},
      {"{\"n\xc3\xa9\x01\": 1}", "p.json: not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      platform::ParseDeviceProfile(c.json, "p.json");
      ADD_FAILURE() << "accepted";
    } catch (const ConfigFileError& e) {
      const std::string what = e.what();
      // Finding the text at position 0 with rfind(text, 0) tests for a prefix.
      EXPECT_EQ(what.rfind(c.message, 0), 0u) << what;
      // Damaged bytes are quoted escaped; well-formed UTF-8 is quoted as it is.
      EXPECT_EQ(what, engine::EscapeBytes(what));
    }
  }
}

// Opening a FIFO for reading normally waits for a writer, and there is none here, so a loader that
// simply opened the path would hang the test run instead of failing.
TEST(DeviceProfile, FifoIsRefusedWithoutBlocking) {
  // The process id keeps test processes running at the same time from choosing the same name,
  // which would make mkfifo fail.
  const std::filesystem::path fifo =
      std::filesystem::temp_directory_path() / ("hushwing-profile-fifo-" + std::to_string(::getpid()) + ".json");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  try {
    platform::LoadDeviceProfile(fifo);
    ADD_FAILURE() << "accepted";
  } catch (const ConfigFileError& e) {
    EXPECT_NE(std::string(e.what()).find("is not a regular file"), std::string::npos);
  }
  // ADD_FAILURE does not leave the function, so the FIFO is removed whether the profile was
  // refused or wrongly accepted.
  std::filesystem::remove(fifo);
}

// The entries are given at 20, 12 and 12 and must come back as 12, 12 and 20. The sort has to be
// stable: the two at 12 keep their file order, so the network change stays ahead of the failure
// reason.
TEST(DeviceProfile, TimelineChangesKeepOnlyTheFieldsGivenInTimeOrder) {
  DeviceProfile p = platform::ParseDeviceProfile(R"({"timeline": [
      {"at": 20, "network": "local", "fetchOutcome": "Success"},
      {"at": 12, "network": "none", "pingAnswered": false, "adFill": {"rewarded": 0}},
      {"at": 12, "failureReason": "Throttled"}]})",
                                                 "p.json");
  ASSERT_EQ(p.timeline.size(), 3u);
  EXPECT_EQ(p.timeline[0].at, 12);
  EXPECT_EQ(p.timeline[0].reachability, Reachability::NotReachable);
  // A field missing from the entry is an empty optional, not a default value, so applying the
  // change can leave that setting as it was.
  EXPECT_FALSE(p.timeline[0].fetchOutcome.has_value());
  EXPECT_FALSE(p.timeline[0].interstitialFill.has_value());
  // The rewarded fill of 0 is listed because it was given; being present is what counts, not being
  // nonzero.
  EXPECT_EQ(platform::DescribeChange(p.timeline[0]), "network none, pings unanswered, rewarded fill 0");
  EXPECT_EQ(platform::DescribeChange(p.timeline[1]), "fetch failure reason Throttled");  // same time: file order
  EXPECT_EQ(platform::DescribeChange(p.timeline[2]), "network local, fetch Success");
}

TEST(DeviceProfile, MissingFileIsAClearError) {
  // The inner catch checks the message and rethrows so that EXPECT_THROW can check the type.
  // Without the rethrow the outer check would fail, and without the outer check a load that threw
  // nothing would pass unnoticed.
  EXPECT_THROW(
      {
        try {
          platform::LoadDeviceProfile(kProfiles / "no_such_profile.json");
        } catch (const ConfigFileError& e) {
          EXPECT_NE(std::string(e.what()).find("no_such_profile.json: cannot be opened"), std::string::npos);
          throw;
        }
      },
      ConfigFileError);
}

}  // namespace
}  // namespace platform_test
