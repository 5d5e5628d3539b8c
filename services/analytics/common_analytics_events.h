// Level-event shortcuts of the services layer: "level_started", "level_defeat" and
// "level_victory" with the key "level_id", through the analytics provider.
#pragma once

#include <string_view>

#include "services/analytics/analytics_provider.h"

namespace Vantor {

class CommonAnalyticsEvents {
 public:
  static void LevelStarted(std::string_view level_id, const EventPayload* additionalParameters = nullptr);
  static void LevelDefeat(std::string_view level_id, const EventPayload* additionalParameters = nullptr);
  static void LevelVictory(std::string_view level_id, const EventPayload* additionalParameters = nullptr);

  // Without additional parameters: the provider's one-parameter form. With them: key1 and value1
  // are added to a copy of the map and sent with it; a map that already holds key1 is a caller
  // error, logged, and nothing is sent. Nothing happens while no analytics provider exists.
  static void SendEvent(std::string_view eventName, std::string_view key1, const EventValue& value1,
                        const EventPayload* additionalParameters);
};

}  // namespace Vantor
