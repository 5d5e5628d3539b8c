// Calendar time for the services: date-times as 100-nanosecond ticks since 0001-01-01, the wall
// clock and the device's time zone (replaceable for tests), and time zones of the system's zone
// database (read by the cctz library, which also follows each zone's rule past its last listed
// change).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/save_file.h"

namespace Vantor {

using platform::DateTime;
using platform::DateTimeKind;

constexpr int64_t TicksPerSecond = 10'000'000;
constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
constexpr int64_t TicksPerDay = 86'400 * TicksPerSecond;
constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01
constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;      // 9999-12-31 23:59:59.9999999

// a - b, held at the int64 limits instead of overflowing.
int64_t SaturatingSub(int64_t a, int64_t b);

struct CivilTime {
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
// Ticks of any value in [0, MaxTicks] as a calendar date and time of day.
CivilTime ToCivil(int64_t ticks);
int64_t FromCivil(const CivilTime& civil);
// "2024-03-09T17:05:00": the sortable pattern, no zone suffix.
std::string SortableText(int64_t ticks);

// Thrown when a zone identifier names no zone of the database (or is not a zone identifier at all).
class TimeZoneNotFoundError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A zone of the system's database (/usr/share/zoneinfo, or $TZDIR).
class TimeZone {
 public:
  // Throws TimeZoneNotFoundError. Identifiers are relative names such as "Europe/Berlin"; paths that
  // would leave the database ("..", absolute paths) are refused.
  static std::shared_ptr<const TimeZone> Find(std::string_view id);
  static std::shared_ptr<const TimeZone> Utc();

  const std::string& id() const { return _id; }
  // Offset from UTC, in seconds, in force at the given UTC instant (seconds since 1970).
  int64_t OffsetSeconds(int64_t unixSeconds) const;
  // UTC ticks to this zone's wall-clock ticks.
  int64_t ToLocalTicks(int64_t utcTicks) const;

  struct Impl;  // the library's zone

 private:
  TimeZone(std::string id, std::shared_ptr<const Impl> impl) : _id(std::move(id)), _impl(std::move(impl)) {}
  std::string _id;
  std::shared_ptr<const Impl> _impl;
};

// The wall clock and the device's zone as the services see them. Tests replace them so that a
// session can span a daylight-saving change at a chosen instant.
class SystemClock {
 public:
  static DateTime UtcNow();  // kind Utc
  static int64_t UnixSecondsNow();
  // The device zone's identifier: $TZ, /etc/timezone or /etc/localtime; "UTC" when none is set.
  static std::string LocalZoneId();
  // The device zone; UTC when its identifier names no zone.
  static std::shared_ptr<const TimeZone> LocalZone();
  // Today's local date at midnight, as a local time.
  static DateTime LocalToday();

  static void Override(std::function<int64_t()> utcNowTicks, std::string localZoneId);
  static void Restore();
};

}  // namespace Vantor
