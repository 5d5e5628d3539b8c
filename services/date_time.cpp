#include "services/date_time.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include "engine/core/world.h"

// Zones come from cctz over the system's zone database. The browser build has no cctz (Debian's
// archive serves no source of it to build from): the only zone it knows there is UTC.
#if __has_include(<cctz/time_zone.h>) && !defined(__EMSCRIPTEN__)
#define HUSHWING_CCTZ 1
#include <cctz/civil_time.h>
#include <cctz/time_zone.h>
#endif

namespace Vantor {

int64_t SaturatingSub(int64_t a, int64_t b) {
  int64_t out;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  return b < 0 ? INT64_MAX : INT64_MIN;
}

namespace {

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t ClampTicks(int64_t ticks) { return std::clamp<int64_t>(ticks, 0, MaxTicks); }

// Days since 1970-01-01 of a proleptic Gregorian date; fields out of range carry over, as a civil
// time's do (month 13 is January of the next year, day 0 the last of the month before).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y += FloorDiv(m - 1, 12);
  m -= 12 * FloorDiv(m - 1, 12);
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
}

CivilTime CivilFromDays(int64_t days, int64_t secondOfDay) {
  days += 719468;
  const int64_t era = FloorDiv(days, 146097);
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  const int month = int(mp < 10 ? mp + 3 : mp - 9);
  const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
  return {int(yearOfEra + era * 400 + (month <= 2)), month, day, int(secondOfDay / 3600), int(secondOfDay / 60 % 60),
          int(secondOfDay % 60)};
}

// Tick 0 is 0001-01-01T00:00:00: every tick count is seconds after it.
const int64_t kOriginDays = DaysFromCivil(1, 1, 1);

}  // namespace

CivilTime ToCivil(int64_t ticks) {
  const int64_t seconds = ClampTicks(ticks) / TicksPerSecond;
  return CivilFromDays(kOriginDays + seconds / 86400, seconds % 86400);
}

int64_t FromCivil(const CivilTime& c) {
  const int64_t seconds = (DaysFromCivil(c.year, c.month, c.day) - kOriginDays) * 86400 + int64_t(c.hour) * 3600 +
                          int64_t(c.minute) * 60 + c.second;
  return ClampTicks(std::clamp<int64_t>(seconds, 0, MaxTicks / TicksPerSecond) * TicksPerSecond);
}

std::string SortableText(int64_t ticks) {
  const CivilTime c = ToCivil(ticks);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  return buf;
}

struct TimeZone::Impl {
#ifdef HUSHWING_CCTZ
  cctz::time_zone zone;
#endif
};

namespace {

bool IsZoneIdentifier(std::string_view id) {
  if (id.empty() || id.size() > 255 || id.front() == '/') return false;
  size_t start = 0;
  while (start <= id.size()) {
    size_t slash = id.find('/', start);
    std::string_view part = id.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '+' && c != '.') return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::string ZoneDirectory() {
  if (const char* dir = std::getenv("TZDIR"); dir && *dir) return dir;
  return "/usr/share/zoneinfo";
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string out;
  char buf[4096];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    out.append(buf, size_t(in.gcount()));
    if (out.size() > (1u << 16)) return std::nullopt;  // not a one-line zone name
  }
  return out;
}

}  // namespace

std::shared_ptr<const TimeZone> TimeZone::Utc() {
  static const std::shared_ptr<const TimeZone> utc(
#ifdef HUSHWING_CCTZ
      new TimeZone("UTC", std::make_shared<const Impl>(Impl{cctz::utc_time_zone()})));
#else
      new TimeZone("UTC", std::make_shared<const Impl>()));
#endif
  return utc;
}

std::shared_ptr<const TimeZone> TimeZone::Find(std::string_view id) {
  const std::string notFound = "The time zone ID '" + std::string(id) + "' was not found on the local computer.";
  if (!IsZoneIdentifier(id)) throw TimeZoneNotFoundError(notFound);
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const TimeZone>, std::less<>> cache;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(id); it != cache.end()) return it->second;
#ifdef HUSHWING_CCTZ
  cctz::time_zone zone;
  // The library answers UTC for a name it cannot load; only a loaded zone counts as found.
  if (!cctz::load_time_zone(std::string(id), &zone)) throw TimeZoneNotFoundError(notFound);
  std::shared_ptr<const TimeZone> found(new TimeZone(std::string(id), std::make_shared<const Impl>(Impl{zone})));
#else
  if (id != "UTC" && id != "Etc/UTC") throw TimeZoneNotFoundError(notFound);
  std::shared_ptr<const TimeZone> found(new TimeZone(std::string(id), std::make_shared<const Impl>()));
#endif
  cache.emplace(std::string(id), found);
  return found;
}

int64_t TimeZone::OffsetSeconds([[maybe_unused]] int64_t unixSeconds) const {
#ifdef HUSHWING_CCTZ
  return _impl->zone.lookup(cctz::time_point<cctz::seconds>(cctz::seconds(unixSeconds))).offset;
#else
  return 0;
#endif
}

int64_t TimeZone::ToLocalTicks(int64_t utcTicks) const {
  const int64_t unixSeconds = FloorDiv(ClampTicks(utcTicks) - UnixEpochTicks, TicksPerSecond);
  return ClampTicks(ClampTicks(utcTicks) + OffsetSeconds(unixSeconds) * TicksPerSecond);
}

// ---------------------------------------------------------------------------------------------
// The clock

namespace {

struct ClockOverride {
  std::function<int64_t()> utcNowTicks;
  std::string zone;
};

std::optional<ClockOverride>& ClockOverrideSlot() {
  static std::optional<ClockOverride> value;
  [[maybe_unused]] static const bool hooked = engine::ResetWithWorld([] { value.reset(); });
  return value;
}

std::string Trim(std::string s) {
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

std::string SystemZoneId() {
  const std::string dir = ZoneDirectory() + "/";
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string id = tz[0] == ':' ? tz + 1 : tz;
    if (id.rfind(dir, 0) == 0) id = id.substr(dir.size());
    return id;
  }
  if (auto text = ReadSmallFile("/etc/timezone")) {
    std::string id = Trim(text->substr(0, text->find('\n')));
    if (IsZoneIdentifier(id)) return id;
  }
  char link[512];
  ssize_t n = ::readlink("/etc/localtime", link, sizeof link - 1);
  if (n > 0) {
    std::string target(link, size_t(n));
    if (size_t at = target.find("zoneinfo/"); at != std::string::npos) return target.substr(at + 9);
  }
  return "UTC";
}

}  // namespace

DateTime SystemClock::UtcNow() {
  if (auto& o = ClockOverrideSlot(); o && o->utcNowTicks) return {ClampTicks(o->utcNowTicks()), DateTimeKind::Utc};
  using namespace std::chrono;
  const int64_t since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
  return {ClampTicks(UnixEpochTicks + since1970), DateTimeKind::Utc};
}

int64_t SystemClock::UnixSecondsNow() { return FloorDiv(UtcNow().ticks - UnixEpochTicks, TicksPerSecond); }

std::string SystemClock::LocalZoneId() {
  if (auto& o = ClockOverrideSlot()) return o->zone;
  return SystemZoneId();
}

std::shared_ptr<const TimeZone> SystemClock::LocalZone() {
  try {
    return TimeZone::Find(LocalZoneId());
  } catch (const TimeZoneNotFoundError&) { return TimeZone::Utc(); }
}

DateTime SystemClock::LocalToday() {
  const int64_t local = LocalZone()->ToLocalTicks(UtcNow().ticks);
  return {local - local % TicksPerDay, DateTimeKind::Local};
}

void SystemClock::Override(std::function<int64_t()> utcNowTicks, std::string localZoneId) {
  ClockOverrideSlot() = ClockOverride{std::move(utcNowTicks), std::move(localZoneId)};
}

void SystemClock::Restore() { ClockOverrideSlot().reset(); }

}  // namespace Vantor
