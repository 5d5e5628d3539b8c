// Deployment settings: ad-unit ids, the ad network's application ids, the package id, the promotion
// document's address and the vendor keys. Read from content/settings/deployment.json; environment
// variables override single fields. Keys are Secrets: they have no text form except a redacted one.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json_fields.h"

namespace platform {

// A value that must never reach a log, the screen or a file in the clear. It deliberately has no
// engine::ToString, so Format("{0}", secret) does not compile.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string value) : value_(std::move(value)) {}
  // Only for handing the value to the SDK that needs it.
  const std::string& reveal() const { return value_; }
  bool empty() const { return value_.empty(); }
  std::string_view redacted() const { return value_.empty() ? "<empty>" : "<set>"; }
  friend bool operator==(const Secret&, const Secret&) = default;

 private:
  std::string value_;
};

struct AdUnitIds {
  std::string interstitial;
  std::string rewarded;
  std::string banner;
};

struct DeploymentSettings {
  std::string packageId;
  std::string promotionConfigUrl;
  AdUnitIds android;
  AdUnitIds ios;
  std::string adNetworkAppIdAndroid;
  std::string adNetworkAppIdIOS;
  Secret attributionApiKey;  // 32 upper-case letters and digits when set
  Secret mediationSdkKey;

  // One line for logs, secrets shown only as set or empty.
  std::string RedactedText() const;
};

// Looks an environment variable up; empty optional when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
EnvironmentLookup ProcessEnvironment();

// Environment variables and the field each one overrides (a set but empty variable clears it).
//   HUSHWING_PACKAGE_ID, HUSHWING_PROMOTION_CONFIG_URL,
//   HUSHWING_AD_UNIT_{INTERSTITIAL,REWARDED,BANNER}_{ANDROID,IOS},
//   HUSHWING_ADMOB_APP_ID_{ANDROID,IOS}, HUSHWING_TENJIN_API_KEY, HUSHWING_APPLOVIN_SDK_KEY
void ApplyEnvironment(DeploymentSettings& settings, const EnvironmentLookup& env);

// Throw ConfigFileError naming the file and the field. A malformed attribution key is kept and
// warned about (without showing it): the vendor, not us, decides whether it is valid.
DeploymentSettings LoadDeploymentSettings(const std::filesystem::path& path,
                                          const EnvironmentLookup& env = ProcessEnvironment());
DeploymentSettings ParseDeploymentSettings(std::string_view json, const std::string& source,
                                           const EnvironmentLookup& env = ProcessEnvironment());

}  // namespace platform
