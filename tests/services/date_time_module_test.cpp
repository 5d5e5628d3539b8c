// The session clock and consecutive days, and the time zones they rely on.
#include "services/date_time_module.h"
#include "services/storage_module.h"
#include "services_fixture.h"

#include <cctz/civil_time.h>

#include <random>
#include <tuple>

using namespace services_test;
using Vantor::DateTime;
using Vantor::DateTimeKind;
using Vantor::SessionContainer;
using Vantor::StorageModule;
using Vantor::TicksPerMinute;
using Vantor::TicksPerSecond;
using Vantor::TimeZone;

namespace {

// Times in these tests are counted in ticks, so start + 10 * kMinute is ten minutes after start.
constexpr int64_t kMinute = TicksPerMinute;
constexpr int64_t kDay = Vantor::TicksPerDay;

// Fixture in which the tests own the clock: they set utcNow and raise a pause or a resume, and the
// module works out sessions and days from the times it reads then. Results are read from storage,
// from the backend's recorded calls and from the numbers collected in raised.
class SessionTest : public ServicesTest {
 protected:
  void Start(const std::string& zone = "UTC") {
    // The zone is set before the launch, so the module sees the same zone from its first moment.
    SetZone(zone);
    Launch(ImmediateStartupScene());
    ASSERT_GT(RunUntilLevel(), 0);
    world().Frame();
    module = ServiceProvider::DateTimeModule();
    // Added once start-up has run, so raised holds the days counted by the test's own steps.
    module->ConsecutiveDayStarted.Add([this](int n) { raised.push_back(n); });
  }
  void PauseAt(int64_t ticks) {
    // The clock moves before the pause is raised, because the handler reads the time during that
    // call. ResumeAt keeps the same order.
    utcNow = ticks;
    world().RaisePause(true);
  }
  void ResumeAt(int64_t ticks) {
    utcNow = ticks;
    world().RaisePause(false);
  }
  std::string SessionEvent() { return FindCall(device().backendAnalytics().calls(), "LogEvent(session_finished"); }
  std::string DaysEvent() { return FindCall(device().backendAnalytics().calls(), "LogEvent(consecutive_days"); }
  static DateTime LocalDay(int y, int m, int d) { return {Ticks(y, m, d), DateTimeKind::Local}; }

  using ServiceProvider = Vantor::ServiceProvider;
  Vantor::DateTimeModule* module = nullptr;
  std::vector<int> raised;
};

// A cold start reports a resume once start-up has run, so restarts close sessions and count
// days as returns from the background do.
TEST_F(SessionTest, AColdStartClosesTheLastRunsSessionAndCountsTheDay) {
  const int64_t start = utcNow;
  Start();
  // The first run ends at 17:15 and the next begins at 17:45. Exactly 30 minutes do not end a
  // session, so the one from 17:05 goes on and its last activity becomes 17:45.
  utcNow = start + 10 * kMinute;
  Relaunch(ImmediateStartupScene(), {}, start + 40 * kMinute);  // away exactly 30 minutes
  world().Frame();
  EXPECT_EQ(SessionEvent(), "");
  EXPECT_EQ(StorageModule::GetValue<SessionContainer>("LastSession").LastActivityTimeUTC.ticks, start + 40 * kMinute);

  Relaunch(ImmediateStartupScene(), {}, start + kDay);
  EXPECT_EQ(SessionEvent(), "");  // not before the first frame has run start-up
  world().Frame();
  // The duration runs from 17:05 to the last activity at 17:45, which is 40 minutes; the time away
  // is not part of it. The start hour is a local one and equals the UTC hour here because the zone
  // is UTC.
  EXPECT_EQ(SessionEvent(),
            "LogEvent(session_finished, {\"session_start_local_time\":\"17\",\"session_duration_minutes\":\"40\","
            "\"start_time_utc\":\"2024-03-09T17:05:00\",\"last_activity_time_utc\":\"2024-03-09T17:45:00\"})");
  // The stored day is 9 March and this start falls on 10 March, so the count goes from 0 to 1.
  EXPECT_EQ(DaysEvent(), "LogEvent(consecutive_days, {\"days\":\"1\"})");
}

TEST_F(SessionTest, ASessionEndsOnlyAfterMoreThanThirtyMinutesAway) {
  const int64_t start = utcNow;
  Start();
  PauseAt(start + 10 * kMinute);
  ResumeAt(start + 40 * kMinute);  // away exactly 30 minutes: the session goes on
  EXPECT_EQ(SessionEvent(), "");
  EXPECT_EQ(StorageModule::GetValue<SessionContainer>("LastSession").LastActivityTimeUTC.ticks, start + 40 * kMinute);

  // Paused at 17:55 and resumed at 18:25:01, one second more than the limit. The old session is
  // reported as 50 minutes, from 17:05 to the pause and not to the resume.
  PauseAt(start + 50 * kMinute);
  ResumeAt(start + 80 * kMinute + TicksPerSecond);
  EXPECT_EQ(SessionEvent(),
            "LogEvent(session_finished, {\"session_start_local_time\":\"17\",\"session_duration_minutes\":\"50\","
            "\"start_time_utc\":\"2024-03-09T17:05:00\",\"last_activity_time_utc\":\"2024-03-09T17:55:00\"})");
  const auto next = StorageModule::GetValue<SessionContainer>("LastSession");
  EXPECT_EQ(next.StartTimeUTC.ticks, start + 80 * kMinute + TicksPerSecond);
  // The new session starts at the resume, so its two times are still equal.
  EXPECT_EQ(next.StartTimeUTC, next.LastActivityTimeUTC);
}

TEST_F(SessionTest, ASessionAcrossMidnightReportsItsLocalStartHour) {
  utcNow = Ticks(2024, 1, 10, 22, 50);  // 23:50 in Berlin
  Start("Europe/Berlin");
  // Berlin is one hour ahead of UTC in January, so this pause is at 00:20 on the next local day.
  // The session has lasted 30 minutes, and its hour must still be that of the start, 23.
  PauseAt(Ticks(2024, 1, 10, 23, 20));
  ResumeAt(Ticks(2024, 1, 11, 1, 0));
  EXPECT_NE(SessionEvent().find("\"session_start_local_time\":\"23\",\"session_duration_minutes\":\"30\""),
            std::string::npos)
      << SessionEvent();
}

TEST_F(SessionTest, TheFirstResumeWithNothingStoredDoesNothing) {
  Start();
  // No pause came before this resume, so there is no stored session that two hours away could end.
  // The day is tracked separately and is stored all the same.
  ResumeAt(utcNow + 120 * kMinute);
  EXPECT_EQ(SessionEvent(), "");
  EXPECT_FALSE(StorageModule::HasKey("LastSession"));
  EXPECT_TRUE(StorageModule::HasKey("LastConsecutiveDay"));
}

TEST_F(SessionTest, AnUnknownStoredZoneIsLoggedAndTheRestStillHappens) {
  Start();
  // Two hours old and therefore over, so that the module gets as far as looking up the stored
  // zone.
  SessionContainer stored{DateTime{utcNow - 120 * kMinute, DateTimeKind::Utc}};
  stored.TimeZoneID = "Mars/Olympus_Mons";
  StorageModule::SetValue("LastSession", stored);
  StorageModule::SetValue("LastConsecutiveDay", LocalDay(2024, 3, 8));
  ResumeAt(utcNow);
  EXPECT_TRUE(
      log->Contains("DateTimeModule.HandlePreviousSession: The time zone ID 'Mars/Olympus_Mons' was not found on the "
                    "local computer."));
  EXPECT_EQ(SessionEvent(), "");
  // The failed lookup costs the session event but not the day: 8 March to 9 March still counts as
  // 1, and a new session with the current zone replaces the unreadable one.
  EXPECT_EQ(raised, std::vector<int>{1});
  EXPECT_EQ(StorageModule::GetValue<SessionContainer>("LastSession").TimeZoneID, "UTC");
}

TEST_F(SessionTest, ConsecutiveDaysGrowResetOrStay) {
  struct Case {
    const char* what;
    DateTime lastDay;
    int before, after;
    bool event;
  };
  // A stored day just before today adds one and raises the event, while a longer gap resets the
  // count to 0 without an event. The same day or a day in the future leaves the count alone.
  const Case cases[] = {
      {"yesterday", LocalDay(2024, 3, 8), 4, 5, true},
      {"three days ago", LocalDay(2024, 3, 6), 4, 0, false},
      {"today", LocalDay(2024, 3, 9), 4, 4, false},
      {"clock set back", LocalDay(2024, 3, 12), 4, 4, false},
  };
  Start();
  for (const Case& c : cases) {
    raised.clear();
    StorageModule::SetValue("LastConsecutiveDay", c.lastDay);
    StorageModule::SetValue<int>("ConscutiveDays", c.before);
    // The calls pile up over the cases, so each case counts the events that come after this
    // position.
    const size_t eventsBefore = BackendEvents().size();
    PauseAt(utcNow);
    ResumeAt(utcNow + 31 * kMinute);
    EXPECT_EQ(module->ConsecutiveDays(), c.after) << c.what;
    EXPECT_EQ(raised.size(), c.event ? 1u : 0u) << c.what;
    const auto events = BackendEvents();
    EXPECT_EQ(std::count(events.begin() + long(eventsBefore), events.end(), "consecutive_days"), c.event ? 1 : 0)
        << c.what;
    // The stored day moves to 9 March when the count changes. With the clock set back it stays at
    // 12 March.
    const bool changed = c.before != c.after || c.event;
    EXPECT_EQ(StorageModule::GetValue<DateTime>("LastConsecutiveDay"), changed ? LocalDay(2024, 3, 9) : c.lastDay)
        << c.what;
    // Puts the clock back to 17:05, so that each case starts from the same time and the 31-minute
    // steps do not add up.
    utcNow = Ticks(2024, 3, 9, 17, 5);
  }
  EXPECT_NE(DaysEvent().find("{\"days\":\"5\"}"), std::string::npos);
}

TEST_F(SessionTest, ConsecutiveDaysAcrossDaylightSavingChanges) {
  struct Case {
    DateTime lastDay;
    int64_t closeUtc;
  };
  // Midnight to midnight is 23 wall-clock-hours long in spring and 25 in autumn.
  const Case cases[] = {
      {LocalDay(2024, 3, 31), Ticks(2024, 4, 1, 6, 0)},
      {LocalDay(2024, 3, 30), Ticks(2024, 3, 31, 21, 30)},  // 23:30 local on the day of the change
      {LocalDay(2024, 10, 27), Ticks(2024, 10, 28, 7, 0)},
  };
  // One hour before the first case ends, so the launch falls on the same local day as that case's
  // resume.
  utcNow = cases[0].closeUtc - 60 * kMinute;
  Start("Europe/Berlin");
  for (const Case& c : cases) {
    StorageModule::SetValue("LastConsecutiveDay", c.lastDay);
    StorageModule::SetValue<int>("ConscutiveDays", 2);
    PauseAt(c.closeUtc - 60 * kMinute);
    ResumeAt(c.closeUtc);
    // From 31 March to 1 April just 23 hours pass between the midnights, so dividing elapsed time
    // by 24 hours would give 0 days. The count has to compare calendar dates.
    EXPECT_EQ(module->ConsecutiveDays(), 3) << Vantor::SortableText(c.closeUtc);
    // Stored days are local calendar ticks, in which neighbouring dates are one kDay apart
    // whatever the real length of the day.
    EXPECT_EQ(StorageModule::GetValue<DateTime>("LastConsecutiveDay").ticks, c.lastDay.ticks + kDay);
  }
}

// Time zones, from the system's database.

int64_t Unix(int y, int mo, int d, int h, int mi, int s = 0) {
  // Turns a UTC calendar time into seconds since 1970, the scale OffsetSeconds takes: Unix(1970,
  // 1, 2, 0, 0) is 86400.
  return (Ticks(y, mo, d, h, mi, s) - Vantor::UnixEpochTicks) / TicksPerSecond;
}

TEST(TimeZoneTest, OffsetsOnEitherSideOfEachChangeAndPastTheListedOnes) {
  struct Case {
    const char* zone;
    int64_t at;
    // Seconds to add to UTC for local time. Berlin has 3600 at 00:59:59 UTC on 31 March 2024 and
    // 7200 one second later; New York, west of Greenwich, has negative values.
    int64_t offset;
  };
  // Zone files list changes up to 2037; later ones come from the rule each file ends with.
  const Case cases[] = {
      {"Europe/Berlin", Unix(2024, 3, 31, 0, 59, 59), 3600},      {"Europe/Berlin", Unix(2024, 3, 31, 1, 0), 7200},
      {"Europe/Berlin", Unix(2024, 10, 27, 0, 59, 59), 7200},     {"Europe/Berlin", Unix(2024, 10, 27, 1, 0), 3600},
      {"Europe/Berlin", Unix(2100, 7, 1, 12, 0), 7200},           {"Australia/Sydney", Unix(2024, 1, 15, 0, 0), 39600},
      {"Australia/Sydney", Unix(2024, 7, 15, 0, 0), 36000},       {"Asia/Kolkata", Unix(2024, 7, 15, 0, 0), 19800},
      {"America/New_York", Unix(2024, 3, 10, 6, 59, 59), -18000}, {"America/New_York", Unix(2024, 3, 10, 7, 0), -14400},
      {"America/New_York", Unix(1990, 7, 1, 0, 0), -14400},       {"America/New_York", Unix(2090, 7, 1, 0, 0), -14400},
      {"America/New_York", Unix(2090, 12, 1, 0, 0), -18000},      {"UTC", 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeZone::Find(c.zone)->OffsetSeconds(c.at), c.offset) << c.zone << " " << c.at;
}

TEST(TimeZoneTest, NamesOutsideTheDatabaseAreNotZones) {
  // Some of these would lead to a real file as paths: "Europe//Berlin" and
  // "Europe/../Europe/Berlin" both end at Berlin's. A name has to match the database's own
  // spelling, and zone.tab is a table kept beside the zones, not a zone.
  for (const char* id : {"../../etc/passwd", "/etc/localtime", "", "Europe/../Europe/Berlin", "Europe//Berlin",
                         "Mars/Olympus_Mons", "zone.tab"})
    EXPECT_THROW(TimeZone::Find(id), Vantor::TimeZoneNotFoundError) << id;
}

TEST(TimeZoneTest, LocalTimesAtTheEndsOfTheTickRangeStayInRange) {
  const auto sydney = TimeZone::Find("Australia/Sydney");
  const auto york = TimeZone::Find("America/New_York");
  // Sydney is ahead of UTC and New York behind it, so adding the offset would leave the range at
  // the top and at the bottom. The result is held at the limit in both cases.
  EXPECT_EQ(sydney->ToLocalTicks(Vantor::MaxTicks), Vantor::MaxTicks);
  EXPECT_EQ(york->ToLocalTicks(0), 0);
  EXPECT_EQ(sydney->ToLocalTicks(Ticks(2024, 7, 15)), Ticks(2024, 7, 15, 10, 0));
}

TEST(TimeZoneTest, CalendarTextUsesTheSortablePattern) {
  EXPECT_EQ(Vantor::SortableText(Ticks(2024, 3, 9, 17, 5, 0)), "2024-03-09T17:05:00");
  EXPECT_EQ(Vantor::SortableText(0), "0001-01-01T00:00:00");
  EXPECT_EQ(Vantor::SortableText(Vantor::MaxTicks), "9999-12-31T23:59:59");
  EXPECT_EQ(Ticks(1970, 1, 1), Vantor::UnixEpochTicks);
}

// The calendar is worked out without the zone library (the browser build has none); it agrees
// with it everywhere, fields that carry over included.
TEST(TimeZoneTest, TheCalendarAgreesWithTheZoneLibrary) {
  const cctz::civil_second origin(1, 1, 1, 0, 0, 0);
  // A fixed seed gives the same instants on each run, so a mismatch can be reproduced.
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    // The remainder keeps the value below the last whole second of the tick range, and second 0 is
    // the start of year 1, the same as origin.
    const int64_t seconds = int64_t(random() % uint64_t(Vantor::MaxTicks / Vantor::TicksPerSecond));
    const cctz::civil_second c = origin + seconds;
    const Vantor::CivilTime ours = Vantor::ToCivil(seconds * Vantor::TicksPerSecond);
    ASSERT_EQ(std::tuple(ours.year, ours.month, ours.day, ours.hour, ours.minute, ours.second),
              std::tuple(int(c.year()), c.month(), c.day(), c.hour(), c.minute(), c.second()));
    // The way back is checked as well: the fields must give exactly the ticks they came from.
    ASSERT_EQ(Vantor::FromCivil(ours), seconds * Vantor::TicksPerSecond);
  }
  // Fields outside their range carry into the next larger one. Day 0 of March 2024 is 29 February,
  // month 0 of 2023 is December 2022, and second 60 at the end of 2024 opens 2025. 1900 has no 29
  // February, so it becomes 1 March; 2000 has one, so hour 25 moves on to 01:00 on 1 March.
  const struct {
    Vantor::CivilTime given;
    const char* text;
  } carried[] = {{{2023, 13, 1, 0, 0, 0}, "2024-01-01T00:00:00"},
                 {{2024, 3, 0, 0, 0, 0}, "2024-02-29T00:00:00"},
                 {{2023, 0, 31, 0, 0, 0}, "2022-12-31T00:00:00"},
                 {{2024, 12, 31, 23, 59, 60}, "2025-01-01T00:00:00"},
                 {{1900, 2, 29, 0, 0, 0}, "1900-03-01T00:00:00"},
                 {{2000, 2, 29, 25, 0, 0}, "2000-03-01T01:00:00"}};
  for (const auto& c : carried) EXPECT_EQ(Vantor::SortableText(Vantor::FromCivil(c.given)), c.text) << c.text;
}

}  // namespace
