/*
 * Reads numeric parameters from the current configuration provider and logs them when a button is
 * clicked. Awake connects the click to Init, which calls the accessors in turn; each goes through
 * GetInt, which logs the raw text and then parses it. A single value that fails to parse throws
 * FormatError and ends the run, whereas a bad piece of the reward list is logged and skipped.
 */
#include "services/remote_config/remote_configs_sample.h"

#include "engine/core/json_error.h"
#include "engine/core/log.h"
#include "services/remote_config/remote_config_provider.h"
#include "services/remote_config/remote_number.h"
#include "services/service_provider.h"

namespace Vantor {

int ParseInt32(std::string_view text) {
  std::optional<int> value = ParseRemoteNumber<int>(text);
  // The offending text is escaped for the message, since it may come from the remote side and hold
  // anything.
  if (!value) throw FormatError("Input string '" + engine::EscapeBytes(text) + "' was not in a correct format.");
  return *value;
}

void RemoteConfigsSample::Awake() {
  // The button is optional; without it nothing is connected and Init can still be called directly.
  if (!remoteConfigSample) return;
  engine::Ref<RemoteConfigsSample> self(this);
  _listener = remoteConfigSample->onClick.AddListener([self] {
    if (self) self->Init();
  });
}

void RemoteConfigsSample::OnDestroy() {
  // Both may be missing: the button can be destroyed first, and the id is empty if Awake connected
  // nothing.
  if (remoteConfigSample && _listener) remoteConfigSample->onClick.RemoveListener(*_listener);
}

int RemoteConfigsSample::GetInt(std::string_view key) {
  BaseRemoteConfigProvider* remote = ServiceProvider::RemoteConfig();
  // Without a provider the text is empty, which then fails in ParseInt32 just as an unknown key
  // does.
  const std::string text = remote ? remote->GetParameter(key) : std::string();
  // Logged before parsing, so a malformed value is still visible in the log ahead of the error.
  engine::Debug::Log(text);
  return ParseInt32(text);
}

// The keys are spelled out here and in the accessors below, and must match the defaults table
// letter for letter.
int RemoteConfigsSample::Get_Coins_RV_Reward() { return GetInt("more_coins_rv_reward"); }
int RemoteConfigsSample::Get_Start_Price_Duck() { return GetInt("unlock_start_price_Duck"); }
int RemoteConfigsSample::Get_Bonus_Level_Coins() { return GetInt("bonus_level_coin"); }
int RemoteConfigsSample::Get_Price_Jump_Duck() { return GetInt("unlock_price_jump_Duck"); }
int RemoteConfigsSample::Get_Start_Price_Trail() { return GetInt("unlock_start_price_trail"); }
int RemoteConfigsSample::Get_Price_Jump_Trail() { return GetInt("unlock_price_jump_trail"); }
int RemoteConfigsSample::Get_Rate_Us_First_Shown() { return GetInt("rate_us_shown"); }
int RemoteConfigsSample::Get_Send_Notification() { return GetInt("send_notification_at"); }
int RemoteConfigsSample::Get_Rv_No_Thanks_Delay() { return GetInt("rv_no_thanks_delay"); }
int RemoteConfigsSample::Get_test_level() { return GetInt("test_level"); }
int RemoteConfigsSample::Get_Bonus_Level_every() { return GetInt("bonus_level_every"); }

std::vector<int> RemoteConfigsSample::GetRewards() {
  BaseRemoteConfigProvider* remote = ServiceProvider::RemoteConfig();
  std::vector<int> rewards = ParseLevelRewardRange(remote ? remote->GetParameter("level_reward_range") : std::string());
  for (int reward : rewards) engine::Debug::Log(engine::ToString(reward));
  return rewards;
}

// For "16;24" the first separator is at 2, giving "16" and a new start of 3; no further separator
// is found, so "24" is the last piece and the result is 16, 24. A closing ";" adds an empty last
// piece, which is logged and skipped. An empty text likewise gives one logged error and an empty
// list.
std::vector<int> RemoteConfigsSample::ParseLevelRewardRange(std::string_view text) {
  std::vector<int> out;
  size_t start = 0;
  while (true) {
    size_t end = text.find(';', start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Catching inside the loop confines an error to its own piece.
    try {
      out.push_back(ParseInt32(piece));
    } catch (const FormatError& e) {
      engine::Debug::LogError(std::string("RemoteConfigsSample: level reward skipped: ") + e.what(), this);
    }
    // Tested only after the piece has been handled, so the text behind the last separator is not
    // lost.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

void RemoteConfigsSample::Init() {
  try {
    // The returned numbers are dropped, as the logging inside the accessors is the purpose. Two of
    // the parameters are read twice and so appear twice in the log.
    Get_Coins_RV_Reward();
    Get_Start_Price_Duck();
    GetRewards();
    Get_Bonus_Level_Coins();
    Get_Start_Price_Duck();
    Get_Price_Jump_Duck();
    Get_Start_Price_Trail();
    Get_Price_Jump_Trail();
    Get_Coins_RV_Reward();
    Get_Rate_Us_First_Shown();
    Get_Send_Notification();
    Get_Rv_No_Thanks_Delay();
    Get_test_level();
    Get_Bonus_Level_every();
  } catch (const FormatError& e) { engine::Debug::LogException(e, this); }
}

void RemoteConfigsSample::Register(engine::TypeBuilder<RemoteConfigsSample>& type) {
  type.Field("remoteConfigSample", &RemoteConfigsSample::remoteConfigSample).Method("Init", &RemoteConfigsSample::Init);
}

HUSHWING_COMPONENT(RemoteConfigsSample) { RemoteConfigsSample::Register(type); }

}  // namespace Vantor
