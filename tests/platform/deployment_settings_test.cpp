/*
 * Checks how deployment settings are built from a JSON file and an environment lookup, and that
 * secret values stay out of text a person may read. Env() supplies the lookup from a fixed map, so
 * a test states exactly which variables are set, and a value found there replaces the one parsed
 * from the file. The label passed with the text is what error messages begin with. Refused input
 * arrives as ConfigFileError, and its message is searched for the secret just as the redacted text
 * and the log are.
 */
#include "platform/deployment_settings.h"

#include "platform_fixture.h"

namespace platform_test {
namespace {

using platform::DeploymentSettings;

// The map is captured by value because the returned lookup outlives the parameter. A name that is
// absent gives nullopt, while a name mapped to "" gives an empty string; the first leaves the
// file's value alone and the second clears it.
platform::EnvironmentLookup Env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(DeploymentSettings, ShippedFileHoldsNoSecrets) {
  DeploymentSettings s = platform::LoadDeploymentSettings(
      std::filesystem::path(HUSHWING_CONTENT_DIR) / "settings" / "deployment.json", Env({}));
  EXPECT_TRUE(s.attributionApiKey.empty());
  EXPECT_TRUE(s.mediationSdkKey.empty());
  EXPECT_TRUE(s.promotionConfigUrl.empty());
}

TEST(DeploymentSettings, EnvironmentOverridesTheFile) {
  DeploymentSettings s = platform::ParseDeploymentSettings(
      R"({"packageId": "com.example.file", "adUnits": {"android": {"banner": "file-banner"}},
          "attributionApiKey": "FILEKEYFILEKEYFILEKEYFILEKEY0000"})",
      "deployment.json",
      Env({{"HUSHWING_TENJIN_API_KEY", "ENVKEYENVKEYENVKEYENVKEYENVKEY00"},
           {"HUSHWING_AD_UNIT_BANNER_ANDROID", ""},
           {"HUSHWING_PACKAGE_ID", "com.example.env"}}));
  EXPECT_EQ(s.attributionApiKey.reveal(), "ENVKEYENVKEYENVKEYENVKEYENVKEY00");
  EXPECT_EQ(s.android.banner, "");  // set but empty clears
  EXPECT_EQ(s.packageId, "com.example.env");
}

TEST(DeploymentSettings, SecretsNeverShowInTextOrLogs) {
  auto log = std::make_shared<engine::CaptureSink>();
  engine::Debug::AddSink(log);
  DeploymentSettings s = platform::ParseDeploymentSettings(
      R"({"attributionApiKey": "not-a-valid-key", "mediationSdkKey": "sdk-secret"})", "deployment.json", Env({}));
  // The sink comes off before the assertions, so an ASSERT that returns early cannot leave it
  // registered for later tests.
  engine::Debug::RemoveSink(log);
  const std::string text = s.RedactedText();
  EXPECT_NE(text.find("attributionApiKey=<set>"), std::string::npos);
  EXPECT_NE(text.find("mediationSdkKey=<set>"), std::string::npos);
  EXPECT_EQ(text.find("not-a-valid-key"), std::string::npos);
  EXPECT_EQ(text.find("sdk-secret"), std::string::npos);
  ASSERT_EQ(log->Count(engine::LogType::Warning), 1u);  // malformed key: warned about, kept, not shown
  EXPECT_FALSE(log->Contains("not-a-valid-key"));
  EXPECT_EQ(s.attributionApiKey.reveal(), "not-a-valid-key");
}

TEST(DeploymentSettings, UnknownOrMistypedFieldsAreRefused) {
  EXPECT_THROW(platform::ParseDeploymentSettings(R"({"tenjinKey": "x"})", "d.json", Env({})),
               platform::ConfigFileError);
  EXPECT_THROW(platform::ParseDeploymentSettings(R"({"adUnits": {"android": {"banner": 3}}})", "d.json", Env({})),
               platform::ConfigFileError);
}

TEST(DeploymentSettings, DamagedFileErrorsQuoteNothingFromTheFile) {
  // Each text breaks the parser at a different point: a raw control character, a byte that is not
  // UTF-8, an unclosed string, a number where a key belongs, a missing comma, a bad literal and a
  // number beyond double range.
  const std::string cases[] = {
      "{\"attributionApiKey\": \"SECRETKEY\x01\"}",
      "{\"mediationSdkKey\": \"SECRETKEY\xff\"}",
      "{\"mediationSdkKey\": \"SECRETKEY",
      "{\"mediationSdkKey\": \"SECRETKEY\", 1e999}",
      "{\"mediationSdkKey\": \"SECRETKEY\" \"x\"}",
      // A secret pasted as a key name, the parse failing in its value.
      "{\"SECRETKEY\": tru}",
      "{\"adUnits\": {\"SECRETKEY\": 1e999}}",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    try {
      platform::ParseDeploymentSettings(text, "d.json", Env({}));
      ADD_FAILURE() << "accepted";
    } catch (const platform::ConfigFileError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("d.json: not valid JSON (", 0), 0u) << what;
      EXPECT_NE(what.find("line 1, column "), std::string::npos) << what;
      // Searching for the stem SECRET also catches a message that quotes only part of the value.
      EXPECT_EQ(what.find("SECRET"), std::string::npos) << what;
    }
  }
}

// A key may be a secret pasted in the wrong place: only a key that looks like a field name is
// quoted, any other is pointed at.
TEST(DeploymentSettings, UnknownKeysAreQuotedOnlyWhenTheyLookLikeFieldNames) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"tenjinKey": "x"})", "d.json: tenjinKey: unknown field"},
      {"{\n  \"packageId\": \"a\",\n  \"SECRETKEY123\": 1\n}", "d.json: an unknown field at line 3, column 3"},
      {R"({"adUnits": {"android": {"banner": "b"}, "ios": {"sk_SECRET": 2}}})",
       "d.json: adUnits.ios: an unknown field at line 1, column 50"},
      {R"({"adUnits": {"ios": {"SECRETKEY": 1}, "ios": {"\u0053ECRET": 2}}})",
       "d.json: adUnits.ios: an unknown field at line 1, column 47"},
      {R"({"Secret": 1})", "d.json: an unknown field at line 1, column 2"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    try {
      platform::ParseDeploymentSettings(text, "d.json", Env({}));
      ADD_FAILURE() << "accepted";
    } catch (const platform::ConfigFileError& e) { EXPECT_EQ(std::string(e.what()), expected); }
  }
}

}  // namespace
}  // namespace platform_test
