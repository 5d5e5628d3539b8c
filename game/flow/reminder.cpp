/*
 * Registers a notification channel when the component wakes, then schedules one reminder on it for
 * a minute later.
 */
#include "game/flow/reminder.h"

#include "engine/core/registry.h"
#include "platform/local_notifications.h"

namespace hushwing::flow {

namespace {
// Ticks are 100 nanoseconds long, so a minute is 600,000,000 of them.
constexpr int64_t kTicksPerMinute = 60LL * 10'000'000;
}

void NotificationController::Awake() {
  engine::DontDestroyOnLoad(gameObject());
  // The channel comes first because the notification is scheduled against its id.
  SetChannel();
  SetNotification();
}

void NotificationController::SetChannel() {
  platform::NotificationChannel channel;
  channel.id = "main_channel";
  channel.name = "Notification Channel";
  channel.description = "Generic notifications";
  channel.importance = platform::Importance::Default;
  channel.lockScreenVisibility = platform::LockScreenVisibility::Private;
  platform::LocalNotifications::Get().RegisterChannel(channel);
}

void NotificationController::SetNotification() {
  auto& service = platform::LocalNotifications::Get();
  platform::Notification notification;
  notification.title = "Hey!";
  notification.text = "Now is the time to play!";
  notification.smallIcon = "rate_star";
  // The time comes from the service's own local clock, then moves forward by one minute.
  notification.fireTime = service.LocalNow();
  notification.fireTime.ticks += kTicksPerMinute;
  // This id must match the one set in SetChannel.
  service.Schedule(notification, "main_channel");
}

}  // namespace hushwing::flow

using hushwing::flow::NotificationController;

HUSHWING_COMPONENT(NotificationController) {}
