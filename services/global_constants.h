// Shared texts of the services and the game: storage keys, remote parameter keys, event names.
#pragma once

#include <string_view>

namespace Vantor {

// Each member is a view of a string literal fixed at compile time, so the texts can be passed as
// keys with no allocation or start-up order to mind. The text is what gets matched, not the
// member's name. Changing a storage text leaves values saved under the old one unread, and a
// changed parameter text no longer finds its default, because the defaults table spells its keys
// out separately.
struct GlobalConstants {
  // The save file, in the application's data directory.
  static constexpr std::string_view LocalSaveFilePath = "LocalSave.hwsave";

  // Storage keys.
  static constexpr std::string_view NewLevelId = "NewLevelId";
  static constexpr std::string_view CustomFirstOpenTime = "custom_first_open_time";
  // Serves twice when a fetch completes: as the storage key that marks the first handled fetch,
  // and as the name of the analytics event sent with it.
  static constexpr std::string_view FirstOpenForAb = "first_open_for_ab";

  // Remote parameter keys, in the order of the defaults table.
  static constexpr std::string_view ConfigPromoURL = "ConfigPromoURL";
  static constexpr std::string_view InterstitialPattern = "InterstitialPattern";
  // The leading underscore belongs to the key. Lookups among the defaults compare the whole text,
  // case included.
  static constexpr std::string_view MinInterDelay = "_minInterDelay";
  static constexpr std::string_view PromoPattern = "PromoPattern";
  static constexpr std::string_view PromoChangeTimer = "PromoChangeTimer";
  static constexpr std::string_view PromoEnabled = "PromoEnabled";
  static constexpr std::string_view RateusBonus = "Rateus_bonus";
  static constexpr std::string_view Cheat = "Cheat";
  static constexpr std::string_view InterAndroid = "interAndroid";
  static constexpr std::string_view RvAndroid = "rvAndroid";
  static constexpr std::string_view BannerAndroid = "bannerAndroid";
  static constexpr std::string_view DucksPrices = "Duck_prices";
  static constexpr std::string_view ChestRoomRewardsCurrency = "chest_room_rewards_currency";
  static constexpr std::string_view LevelRewardRange = "level_reward_range";
  static constexpr std::string_view BonusLevelCoin = "bonus_level_coin";
  static constexpr std::string_view UnlockStartPriceDuck = "unlock_start_price_Duck";
  static constexpr std::string_view UnlockPriceJumpDuck = "unlock_price_jump_Duck";
  static constexpr std::string_view UnlockStartPriceTrail = "unlock_start_price_trail";
  static constexpr std::string_view UnlockPriceJumpTrail = "unlock_price_jump_trail";
  static constexpr std::string_view MoreCoinsRvReward = "more_coins_rv_reward";
  static constexpr std::string_view RateUsShown = "rate_us_shown";
  static constexpr std::string_view SendNotificationAt = "send_notification_at";
  static constexpr std::string_view RvNoThanksDelay = "rv_no_thanks_delay";
  static constexpr std::string_view TestLevel = "test_level";
  static constexpr std::string_view BonusLevelEvery = "bonus_level_every";
  static constexpr std::string_view ActivateConsole = "activate_console";

  // Analytics events of the services.
  static constexpr std::string_view LoadingStarted = "loading_started";
  // Sent by the preloader once the level has loaded, with the seconds since start-up and whether
  // the configuration fetch had completed by then.
  static constexpr std::string_view LoadingFinished = "loading_finished";
  static constexpr std::string_view RemoteConfigFetchComplete = "remote_config_fetch_complete";
  // Sent in addition to the event above, and only when the fetch status is Success.
  static constexpr std::string_view RemoteConfigSuccessfulFetch = "remote_config_successful_fetch";
};

}  // namespace Vantor
