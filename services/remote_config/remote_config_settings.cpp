/*
 * Holds the default parameters in a list that is built at the first access. Every lookup and
 * addition goes through Parameters, which triggers that build, so callers need no set-up call. The
 * build enters the promotion address from the deployment settings first and then adds the game's
 * own table through the same duplicate check as later additions.
 */
#include "services/remote_config/remote_config_settings.h"

#include "engine/core/log.h"
#include "platform/device.h"

namespace Vantor {

const ParameterMap& RemoteConfigSettings::Parameters() {
  if (!_parametersDictionary) InitParametersDictionary();
  return *_parametersDictionary;
}

// Searches from the front for an exact match. The pointer refers to an element of the vector, so
// it must not be kept across a later AddParameter, which may move the elements.
const std::string* RemoteConfigSettings::Find(std::string_view key) {
  for (const auto& [k, v] : Parameters())
    if (k == key) return &v;
  return nullptr;
}

void RemoteConfigSettings::AddParameter(std::string key, std::string value) {
  // Besides refusing duplicates, this call makes sure the list exists before it is dereferenced
  // below.
  if (Find(key)) {
    engine::Debug::LogError("RemoteConfigSettings: You are trying to add parameter with \"" + key +
                            "\" key, but it already exists!");
    return;
  }
  _parametersDictionary->emplace_back(std::move(key), std::move(value));
}

void RemoteConfigSettings::AddParameters(const ParameterMap& parameters) {
  // Entries are added one at a time, so a duplicate is refused alone and the rest still go in.
  for (const auto& [key, value] : parameters) AddParameter(key, value);
}

void RemoteConfigSettings::InitParametersDictionary() {
  const platform::DeploymentSettings& deployment = platform::Device::Current().deployment();
  // The list has to be assigned before AddParameters runs: that calls Find and so Parameters,
  // which would start this build again without end if the list were still empty.
  _parametersDictionary = ParameterMap{{"ConfigPromoURL", deployment.promotionConfigUrl}};
  AddParameters(UserParametersDictionary());
}

ParameterMap RemoteConfigSettings::UserParametersDictionary() {
  // Ad unit ids come from the deployment settings, while the other values are fixed texts that
  // their readers parse.
  const platform::AdUnitIds& units = platform::Device::Current().deployment().android;
  return {
      {"InterstitialPattern", "2;0"},
      {"_minInterDelay", "30"},
      {"PromoPattern", "default"},
      {"PromoChangeTimer", "60"},
      {"PromoEnabled", "0"},
      {"Rateus_bonus", "10, 20"},
      {"Cheat", "1"},
      {"interAndroid", units.interstitial},
      {"rvAndroid", units.rewarded},
      {"bannerAndroid", units.banner},
      {"Duck_prices", "100;200;250;300;350;400;450;500;500;700;"},
      {"chest_room_rewards_currency", "25;50;40;35;75;80;110;55;60"},
      {"level_reward_range", "16;24"},
      {"bonus_level_coin", "5"},
      {"unlock_start_price_Duck", "200"},
      {"unlock_price_jump_Duck", "25"},
      {"unlock_start_price_trail", "200"},
      {"unlock_price_jump_trail", "25"},
      {"more_coins_rv_reward", "200"},
      {"rate_us_shown", "3"},
      {"send_notification_at", "17"},
      {"rv_no_thanks_delay", "2"},
      {"test_level", "-1"},
      {"bonus_level_every", "5"},
      {"activate_console", "0"},
  };
}

}  // namespace Vantor
