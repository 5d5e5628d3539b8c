// The local-notification service: notification channels and notifications scheduled for a local
// date and time, delivered once their time has come. The stand-in keeps every channel and
// notification it was given, delivers due ones when polled (the world polls it at the start of
// every frame) and records its calls in order.
//
// Its local time runs on the engine's real time from a wall-clock origin taken at first use, so a
// headless run on the virtual clock delivers a one-minute reminder after one virtual minute.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/recording.h"
#include "platform/save_file.h"

namespace platform {

// The service's importance scale.
enum class Importance { None = 0, Low = 2, Default = 3, High = 4 };
enum class LockScreenVisibility { Secret, Private, Public };

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  Importance importance = Importance::Default;
  bool canBypassDnd = false;
  bool canShowBadge = false;
  bool enableLights = false;
  bool enableVibration = false;
  std::vector<int64_t> vibrationPattern;  // empty: none
  LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Private;
};

struct Notification {
  std::string title;
  std::string text;
  std::string smallIcon;
  DateTime fireTime;                           // local time
  std::optional<int64_t> repeatIntervalTicks;  // none: fires once
};

struct ScheduledNotification {
  int id = 0;
  std::string channelId;
  Notification notification;
  bool delivered = false;
};

class LocalNotifications {
 public:
  // The process-wide service; cleared at every world reset.
  static LocalNotifications& Get();

  // Registers or replaces the channel with the same id.
  void RegisterChannel(const NotificationChannel& channel);
  // Schedules on a registered channel; returns the notification's id, or 0 (with an error logged)
  // when the channel is unknown.
  int Schedule(const Notification& notification, const std::string& channelId);

  // The service's local date and time now.
  DateTime LocalNow() const;
  // Delivers every scheduled notification whose fire time has come, earliest first.
  void Poll();

  const std::vector<NotificationChannel>& channels() const { return channels_; }
  const std::vector<ScheduledNotification>& scheduled() const { return scheduled_; }
  // Notifications delivered so far, in delivery order.
  const std::vector<ScheduledNotification>& delivered() const { return delivered_; }
  // "RegisterChannel(main_channel)", "Schedule(3, main_channel, Hey!)", "Deliver(3)".
  const CallLog& calls() const { return calls_; }
  // Called for each delivery.
  std::function<void(const ScheduledNotification&)> onDelivered;

  // Tests: replaces the local clock (100-ns ticks of local time); null puts the default back.
  void SetLocalClock(std::function<int64_t()> localNowTicks);
  void Clear();

 private:
  LocalNotifications() = default;
  std::vector<NotificationChannel> channels_;
  std::vector<ScheduledNotification> scheduled_;
  std::vector<ScheduledNotification> delivered_;
  CallLog calls_;
  std::function<int64_t()> localNow_;
  int lastId_ = 0;
};

}  // namespace platform
