/*
 * Keeps channels and scheduled notifications in memory and delivers the due ones from Poll, which
 * runs before every frame. A channel has to be registered before Schedule accepts a notification
 * for it. Poll compares fire times with LocalNow, whose clock is created on first use, and passes
 * each delivery to the delivered list, the call log, the engine log and the callback. A world
 * reset clears all of it, the callback and the clock included.
 */
#include "platform/local_notifications.h"

#include <algorithm>
#include <ctime>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace platform {

namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01

// Local wall-clock ticks now, from the C library's idea of the device zone.
int64_t WallLocalTicks() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is the zone's offset in seconds east of UTC, so a zone one hour ahead adds 3600 *
  // 10,000,000 = 36,000,000,000 ticks.
  return kUnixEpochTicks + (int64_t(now) + int64_t(local.tm_gmtoff)) * kTicksPerSecond;
}

// Local time advances with the engine's real time from a wall-clock origin.
std::function<int64_t()> DefaultLocalClock() {
  const int64_t origin = WallLocalTicks();
  const double start = engine::Time::realtimeSinceStartupAsDouble();
  // The offset is part of the captured origin, so a daylight-saving change or a corrected system
  // clock during the run doesn't shift this time.
  return [origin, start] {
    double elapsed = engine::Time::realtimeSinceStartupAsDouble() - start;
    return origin + int64_t(elapsed * double(kTicksPerSecond));
  };
}

}  // namespace

LocalNotifications& LocalNotifications::Get() {
  // Never deleted, so the pointer held by the two world hooks stays valid until the process ends.
  static LocalNotifications* service = [] {
    auto* s = new LocalNotifications();
    engine::World::OnReset([s] { s->Clear(); }).Release();
    engine::World::OnBeforeFrame([s] { s->Poll(); }).Release();
    return s;
  }();
  return *service;
}

void LocalNotifications::RegisterChannel(const NotificationChannel& channel) {
  calls_.Add("RegisterChannel(" + channel.id + ")");
  auto same = std::find_if(channels_.begin(), channels_.end(), [&](auto& c) { return c.id == channel.id; });
  if (same != channels_.end())
    *same = channel;
  else
    channels_.push_back(channel);
}

int LocalNotifications::Schedule(const Notification& notification, const std::string& channelId) {
  bool known = std::any_of(channels_.begin(), channels_.end(), [&](auto& c) { return c.id == channelId; });
  if (!known) {
    engine::Debug::LogError("LocalNotifications: no channel \"" + channelId +
                            "\" is registered; the notification is dropped");
    return 0;
  }
  // Ids start at 1, which leaves 0 free to mean failure; a dropped notification uses up no id.
  ScheduledNotification s{++lastId_, channelId, notification, false};
  calls_.Add("Schedule(" + std::to_string(s.id) + ", " + channelId + ", " + notification.title + ")");
  scheduled_.push_back(std::move(s));
  return lastId_;
}

DateTime LocalNotifications::LocalNow() const {
  auto* self = const_cast<LocalNotifications*>(this);
  if (!self->localNow_) self->localNow_ = DefaultLocalClock();
  return DateTime{localNow_(), DateTimeKind::Local};
}

void LocalNotifications::Poll() {
  if (scheduled_.empty()) return;
  const int64_t now = LocalNow().ticks;
  // Indices, not pointers: a delivery callback may schedule more notifications.
  std::vector<size_t> due;
  // The due list is complete before the first delivery, so what a callback schedules waits for the
  // next Poll, even if already due.
  for (size_t i = 0; i < scheduled_.size(); ++i)
    if (!scheduled_[i].delivered && scheduled_[i].notification.fireTime.ticks <= now) due.push_back(i);
  // Stable, so notifications with equal fire times go out in the order they were scheduled.
  std::stable_sort(due.begin(), due.end(), [this](size_t a, size_t b) {
    return scheduled_[a].notification.fireTime.ticks < scheduled_[b].notification.fireTime.ticks;
  });
  for (size_t i : due) {
    scheduled_[i].delivered = true;
    // A copy, because scheduled_ may reallocate when the callback schedules more. It also keeps
    // the original fire time and delivered = true for a repeating notification, whose entry is
    // re-armed below.
    ScheduledNotification shown = scheduled_[i];
    delivered_.push_back(shown);
    calls_.Add("Deliver(" + std::to_string(shown.id) + ")");
    engine::Debug::Log("Notification: " + shown.notification.title + " " + shown.notification.text);
    // A repeating notification comes back one interval later.
    if (auto repeat = shown.notification.repeatIntervalTicks; repeat && *repeat > 0) {
      scheduled_[i].delivered = false;
      // Moves on from the fire time, not from now, so the rhythm doesn't drift. A notification
      // repeating every 10 s that is 35 s late goes out once in each of four Polls.
      scheduled_[i].notification.fireTime.ticks += *repeat;
    }
    if (onDelivered) onDelivered(shown);
  }
}

void LocalNotifications::SetLocalClock(std::function<int64_t()> localNowTicks) { localNow_ = std::move(localNowTicks); }

void LocalNotifications::Clear() {
  channels_.clear();
  scheduled_.clear();
  delivered_.clear();
  calls_.Clear();
  // The next LocalNow takes a new wall-clock origin, and a clock given to SetLocalClock has to be
  // set again.
  localNow_ = nullptr;
  onDelivered = nullptr;
  lastId_ = 0;
}

}  // namespace platform
