#include "services/date_time.h"

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>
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

namespace Vantor {

int64_t SaturatingSub(int64_t a, int64_t b) {
  int64_t out;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  return b < 0 ? INT64_MAX : INT64_MIN;
}

namespace {

// Tick 0 as a civil time: every tick count is seconds after it.
const cctz::civil_second kTickOrigin(1, 1, 1, 0, 0, 0);

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t ClampTicks(int64_t ticks) { return std::clamp<int64_t>(ticks, 0, MaxTicks); }

}  // namespace

CivilTime ToCivil(int64_t ticks) {
  const cctz::civil_second c = kTickOrigin + ClampTicks(ticks) / TicksPerSecond;
  return {int(c.year()), c.month(), c.day(), c.hour(), c.minute(), c.second()};
}

int64_t FromCivil(const CivilTime& c) {
  const cctz::civil_second civil(c.year, c.month, c.day, c.hour, c.minute, c.second);
  const int64_t seconds = civil - kTickOrigin;
  return ClampTicks(std::clamp<int64_t>(seconds, 0, MaxTicks / TicksPerSecond) * TicksPerSecond);
}

std::string SortableText(int64_t ticks) {
  const CivilTime c = ToCivil(ticks);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  return buf;
}

struct TimeZone::Impl {
  cctz::time_zone zone;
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
      new TimeZone("UTC", std::make_shared<const Impl>(Impl{cctz::utc_time_zone()})));
  return utc;
}

std::shared_ptr<const TimeZone> TimeZone::Find(std::string_view id) {
  const std::string notFound = "The time zone ID '" + std::string(id) + "' was not found on the local computer.";
  if (!IsZoneIdentifier(id)) throw TimeZoneNotFoundError(notFound);
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const TimeZone>, std::less<>> cache;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(id); it != cache.end()) return it->second;
  cctz::time_zone zone;
  // The library answers UTC for a name it cannot load; only a loaded zone counts as found.
  if (!cctz::load_time_zone(std::string(id), &zone)) throw TimeZoneNotFoundError(notFound);
  std::shared_ptr<const TimeZone> found(new TimeZone(std::string(id), std::make_shared<const Impl>(Impl{zone})));
  cache.emplace(std::string(id), found);
  return found;
}

int64_t TimeZone::OffsetSeconds(int64_t unixSeconds) const {
  return _impl->zone.lookup(cctz::time_point<cctz::seconds>(cctz::seconds(unixSeconds))).offset;
}

int64_t TimeZone::ToLocalTicks(int64_t utcTicks) const {
  const int64_t unix = FloorDiv(ClampTicks(utcTicks) - UnixEpochTicks, TicksPerSecond);
  return ClampTicks(ClampTicks(utcTicks) + OffsetSeconds(unix) * TicksPerSecond);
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
