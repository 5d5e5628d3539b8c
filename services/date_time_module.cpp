/*
 * Keeps one stored session record and a counter of consecutive days. Pausing or quitting stamps
 * the record with the current time and zone. Resuming compares that stamp with the clock, then
 * either carries the session on or reports it, checks the day counter and starts a new one. Init
 * has to come first, since it loads the session that a pause writes back.
 */
#include "services/date_time_module.h"

#include <climits>

#include "engine/core/log.h"
#include "services/analytics/analytics_provider.h"
#include "services/service_provider.h"
#include "services/storage_module.h"

namespace Vantor {

namespace {
SessionContainer NewSessionNow() { return SessionContainer(SystemClock::UtcNow()); }

int SaturatedInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }
}  // namespace

void DateTimeModule::Init() {
  // A stored session is taken up whatever its age; the timeout is tested only in
  // HandlePreviousSession.
  _currentSession = StorageModule::HasKey(LAST_SESSION)
                        ? StorageModule::GetValue<SessionContainer>(LAST_SESSION, NewSessionNow())
                        : NewSessionNow();
  if (!StorageModule::HasKey(LAST_CONSECUTIVE_DAY))
    StorageModule::SetValue(LAST_CONSECUTIVE_DAY, SystemClock::LocalToday());
}

int DateTimeModule::ConsecutiveDays() const { return StorageModule::GetValue<int>(CONSECUTIVE_DAYS, 0); }

void DateTimeModule::OnApplicationPause(bool paused) {
  if (paused)
    SaveLastInteractionTime();
  else
    HandlePreviousSession();
}

void DateTimeModule::OnApplicationQuit() { SaveLastInteractionTime(); }

void DateTimeModule::SaveLastInteractionTime() {
  _currentSession.LastActivityTimeUTC = SystemClock::UtcNow();
  _currentSession.TimeZoneID = SystemClock::LocalZoneId();
  StorageModule::SetValue(LAST_SESSION, _currentSession);
}

void DateTimeModule::HandlePreviousSession() {
  if (!StorageModule::HasKey(LAST_SESSION)) return;
  const SessionContainer stored = StorageModule::GetValue<SessionContainer>(LAST_SESSION, NewSessionNow());
  const int64_t away = SaturatingSub(SystemClock::UtcNow().ticks, stored.LastActivityTimeUTC.ticks);
  // Exactly 30 minutes still continues the session, as does a negative gap after the clock was set
  // back.
  if (double(away) <= SESSION_TIMEOUT_MINUTES * double(TicksPerMinute)) {
    SaveLastInteractionTime();
    return;
  }
  // Find throws when the stored zone is unknown; catching it here lets the day check and the new
  // session go ahead.
  try {
    ReportFinishedSession(stored);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("DateTimeModule.HandlePreviousSession: ") + e.what());
  }
  CheckConsecutiveDays();
  _currentSession = NewSessionNow();
  StorageModule::SetValue(LAST_SESSION, _currentSession);
}

void DateTimeModule::ReportFinishedSession(const SessionContainer& session) {
  const auto zone = TimeZone::Find(session.TimeZoneID);
  const CivilTime localStart = ToCivil(zone->ToLocalTicks(session.StartTimeUTC.ticks));
  // The division below drops part minutes: 90 seconds are reported as 1.
  const int64_t duration = SaturatingSub(session.LastActivityTimeUTC.ticks, session.StartTimeUTC.ticks);
  const EventPayload payload{
      {"session_start_local_time", int64_t(localStart.hour)},
      {"session_duration_minutes", int64_t(SaturatedInt(duration / TicksPerMinute))},
      {"start_time_utc", SortableText(session.StartTimeUTC.ticks)},
      {"last_activity_time_utc", SortableText(session.LastActivityTimeUTC.ticks)},
  };
  if (AnalyticsProvider* analytics = ServiceProvider::Analytics())
    analytics->SendEvent(SESSION_FINISHED_EVENT, payload);
}

void DateTimeModule::CheckConsecutiveDays() {
  const DateTime last = StorageModule::GetValue<DateTime>(LAST_CONSECUTIVE_DAY, DateTime{});
  const DateTime today = SystemClock::LocalToday();
  // Local midnights are wall-clock ticks, so a daylight-saving change does not bend the result:
  // yesterday gives 1.0.
  const double days = double(SaturatingSub(today.ticks, last.ticks)) / double(TicksPerDay);
  if (days < 1.0) return;
  // A missed day resets to 0, not 1: play on Monday, Tuesday and Friday leaves 0.
  if (days > 1.0) {
    StorageModule::SetValue<int>(CONSECUTIVE_DAYS, 0);
  } else {
    // Widened before adding, so a count at INT_MAX stays there.
    const int count = SaturatedInt(int64_t(StorageModule::GetValue<int>(CONSECUTIVE_DAYS, 0)) + 1);
    StorageModule::SetValue<int>(CONSECUTIVE_DAYS, count);
    if (AnalyticsProvider* analytics = ServiceProvider::Analytics())
      analytics->SendEvent(CONSECUTIVE_DAYS_EVENT, "days", EventValue(int64_t(count)));
    ConsecutiveDayStarted.Invoke(count);
  }
  StorageModule::SetValue(LAST_CONSECUTIVE_DAY, today);
}

HUSHWING_COMPONENT(DateTimeModule) {}

}  // namespace Vantor
