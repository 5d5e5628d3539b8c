/*
 * Builds DeploymentSettings from a JSON document and lets environment variables replace single
 * fields. LoadDeploymentSettings and ParseDeploymentSettings differ only in where the JSON comes
 * from; both hand it to Read, which fills the fields, then applies the environment, then checks
 * the shape of the attribution key. That order lets the environment win over the file and makes
 * the check see the final value.
 */
#include "platform/deployment_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/core/log.h"

namespace platform {

namespace {

void ReadAdUnits(JsonFields& f, AdUnitIds& out) {
  f.Read("interstitial", out.interstitial);
  f.Read("rewarded", out.rewarded);
  f.Read("banner", out.banner);
}

// Reads into a plain string first, then wraps it. When the string stays empty, `out` keeps its
// previous value.
void ReadSecret(JsonFields& f, std::string_view key, Secret& out) {
  std::string value;
  f.Read(key, value);
  if (!value.empty()) out = Secret(std::move(value));
}

// The lambda takes unsigned char because isupper and isdigit are undefined for negative char
// values. One lower-case letter, or a length of 31, is enough to return false.
bool LooksLikeAttributionKey(const std::string& key) {
  return key.size() == 32 &&
         std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isupper(c) || std::isdigit(c); });
}

DeploymentSettings Read(const ConfigJson& config, const std::string& source, const EnvironmentLookup& env) {
  DeploymentSettings s;
  JsonFields f(config, source);
  f.Read("packageId", s.packageId);
  f.Read("promotionConfigUrl", s.promotionConfigUrl);
  f.ReadObject("adUnits", [&](JsonFields& units) {
    units.ReadObject("android", [&](JsonFields& u) { ReadAdUnits(u, s.android); });
    units.ReadObject("ios", [&](JsonFields& u) { ReadAdUnits(u, s.ios); });
  });
  f.ReadObject("adNetworkAppIds", [&](JsonFields& ids) {
    ids.Read("android", s.adNetworkAppIdAndroid);
    ids.Read("ios", s.adNetworkAppIdIOS);
  });
  ReadSecret(f, "attributionApiKey", s.attributionApiKey);
  ReadSecret(f, "mediationSdkKey", s.mediationSdkKey);
  f.Finish();
  ApplyEnvironment(s, env);
  // An empty key counts as not configured and gives no warning. The message carries only `source`,
  // so the revealed key stays out of the log.
  if (!s.attributionApiKey.empty() && !LooksLikeAttributionKey(s.attributionApiKey.reveal()))
    engine::Debug::LogWarning(source +
                              ": the attribution API key is not 32 upper-case letters and digits; it is used as given");
  return s;
}

}  // namespace

std::string DeploymentSettings::RedactedText() const {
  // Order inside the brackets is interstitial, rewarded, banner; three empty ids print as "(, ,
  // )".
  auto units = [](const AdUnitIds& u) { return "(" + u.interstitial + ", " + u.rewarded + ", " + u.banner + ")"; };
  return "packageId=" + packageId + " promotionConfigUrl=" + promotionConfigUrl + " adUnits.android=" + units(android) +
         " adUnits.ios=" + units(ios) + " adNetworkAppIds=(" + adNetworkAppIdAndroid + ", " + adNetworkAppIdIOS +
         ") attributionApiKey=" + std::string(attributionApiKey.redacted()) +
         " mediationSdkKey=" + std::string(mediationSdkKey.redacted());
}

EnvironmentLookup ProcessEnvironment() {
  // Unset and set-but-empty stay distinct: nullopt for the first, an empty string for the second.
  // The value is copied because later changes to the environment may overwrite getenv's storage.
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

void ApplyEnvironment(DeploymentSettings& s, const EnvironmentLookup& env) {
  auto text = [&](const char* name, std::string& field) {
    // Tests whether the optional holds a value, not whether the text is empty.
    if (auto v = env(name)) field = *v;
  };
  auto secret = [&](const char* name, Secret& field) {
    // Unlike ReadSecret, an empty value does replace the key here.
    if (auto v = env(name)) field = Secret(*v);
  };
  text("HUSHWING_PACKAGE_ID", s.packageId);
  text("HUSHWING_PROMOTION_CONFIG_URL", s.promotionConfigUrl);
  text("HUSHWING_AD_UNIT_INTERSTITIAL_ANDROID", s.android.interstitial);
  text("HUSHWING_AD_UNIT_REWARDED_ANDROID", s.android.rewarded);
  text("HUSHWING_AD_UNIT_BANNER_ANDROID", s.android.banner);
  text("HUSHWING_AD_UNIT_INTERSTITIAL_IOS", s.ios.interstitial);
  text("HUSHWING_AD_UNIT_REWARDED_IOS", s.ios.rewarded);
  text("HUSHWING_AD_UNIT_BANNER_IOS", s.ios.banner);
  text("HUSHWING_ADMOB_APP_ID_ANDROID", s.adNetworkAppIdAndroid);
  text("HUSHWING_ADMOB_APP_ID_IOS", s.adNetworkAppIdIOS);
  secret("HUSHWING_TENJIN_API_KEY", s.attributionApiKey);
  secret("HUSHWING_APPLOVIN_SDK_KEY", s.mediationSdkKey);
}

DeploymentSettings LoadDeploymentSettings(const std::filesystem::path& path, const EnvironmentLookup& env) {
  // This document can hold the vendor keys, so both entry points pass Quoting::PositionOnly, which
  // the device profile loader leaves out.
  return Read(ReadConfigFile(path, Quoting::PositionOnly), path.string(), env);
}

DeploymentSettings ParseDeploymentSettings(std::string_view json, const std::string& source,
                                           const EnvironmentLookup& env) {
  return Read(ParseConfigJson(json, source, Quoting::PositionOnly), source, env);
}

}  // namespace platform
