/*
 * Turns level milestones into analytics events. The three shortcuts fix the event name and key and
 * hand over to SendEvent, which looks up the provider on each call and merges in the caller's
 * extra parameters.
 */
#include "services/analytics/common_analytics_events.h"

#include "engine/core/log.h"
#include "services/service_provider.h"

namespace Vantor {

void CommonAnalyticsEvents::LevelStarted(std::string_view level_id, const EventPayload* additionalParameters) {
  SendEvent("level_started", "level_id", EventValue(std::string(level_id)), additionalParameters);
}

void CommonAnalyticsEvents::LevelDefeat(std::string_view level_id, const EventPayload* additionalParameters) {
  SendEvent("level_defeat", "level_id", EventValue(std::string(level_id)), additionalParameters);
}

void CommonAnalyticsEvents::LevelVictory(std::string_view level_id, const EventPayload* additionalParameters) {
  SendEvent("level_victory", "level_id", EventValue(std::string(level_id)), additionalParameters);
}

void CommonAnalyticsEvents::SendEvent(std::string_view eventName, std::string_view key1, const EventValue& value1,
                                      const EventPayload* additionalParameters) {
  AnalyticsProvider* analytics = ServiceProvider::Analytics();
  if (!analytics) return;
  if (!additionalParameters) {
    analytics->SendEvent(eventName, key1, value1);
    return;
  }
  // Scanned before anything is copied or sent, so a clash leaves no partial event behind.
  for (const auto& [key, value] : *additionalParameters) {
    if (key == key1) {
      engine::Debug::LogError(
          engine::Format("CommonAnalyticsEvents: the additional parameters of \"{0}\" already hold \"{1}\"; "
                         "the event is not sent",
                         eventName, key1));
      return;
    }
  }
  // The caller's payload stays unchanged, and the fixed key goes last: {"score": 3} with level "7"
  // is sent as {"score": 3, "level_id": "7"}. An empty payload also takes this path and yields the
  // fixed key alone.
  EventPayload payload = *additionalParameters;
  payload.emplace_back(std::string(key1), value1);
  analytics->SendEvent(eventName, payload);
}

}  // namespace Vantor
