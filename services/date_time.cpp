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
#include <sstream>

#include "engine/core/world.h"

namespace Vantor {

int64_t SaturatingSub(int64_t a, int64_t b) {
  int64_t out;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  return b < 0 ? INT64_MAX : INT64_MIN;
}

namespace {

constexpr int64_t kDaysFrom0001To1970 = 719'162;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  year = int(yoe + era * 400 + (month <= 2));
}

int WeekdayFromDays(int64_t z) { return int(z >= -4 ? (z + 4) % 7 : (z + 5) % 7 + 6); }  // 0 = Sunday

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int64_t ClampTicks(int64_t ticks) { return std::clamp<int64_t>(ticks, 0, MaxTicks); }

}  // namespace

CivilTime ToCivil(int64_t ticks) {
  ticks = ClampTicks(ticks);
  const int64_t days = ticks / TicksPerDay;
  const int64_t secondOfDay = (ticks % TicksPerDay) / TicksPerSecond;
  CivilTime c;
  CivilFromDays(days - kDaysFrom0001To1970, c.year, c.month, c.day);
  c.hour = int(secondOfDay / 3600);
  c.minute = int(secondOfDay / 60 % 60);
  c.second = int(secondOfDay % 60);
  return c;
}

int64_t FromCivil(const CivilTime& c) {
  const int64_t days = DaysFromCivil(c.year, c.month, c.day) + kDaysFrom0001To1970;
  return ClampTicks(days * TicksPerDay + (int64_t(c.hour) * 3600 + c.minute * 60 + c.second) * TicksPerSecond);
}

std::string SortableText(int64_t ticks) {
  const CivilTime c = ToCivil(ticks);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  return buf;
}

// ---------------------------------------------------------------------------------------------
// POSIX TZ rules ("CET-1CEST,M3.5.0,M10.5.0/3"): what a zone file says for times after its last
// listed transition.

struct TimeZone::Rule {
  struct Date {
    enum class Kind { Julian1, Julian0, Month } kind = Kind::Month;
    int n = 0, month = 0, week = 0, weekday = 0;
  };
  int32_t stdOffset = 0;  // seconds east of UTC
  int32_t dstOffset = 0;
  bool hasDst = false;
  Date start, end;
  int32_t startTime = 7200, endTime = 7200;  // local wall-clock seconds after midnight

  static std::optional<Rule> Parse(std::string_view text);
  int32_t OffsetAt(int64_t unixSeconds) const;

 private:
  int64_t DayOf(const Date& date, int64_t year) const;
};

namespace {

class RuleReader {
 public:
  explicit RuleReader(std::string_view s) : _s(s) {}
  bool done() const { return _i >= _s.size(); }
  bool Eat(char c) {
    if (_i < _s.size() && _s[_i] == c) return ++_i, true;
    return false;
  }
  bool Name() {
    if (Eat('<')) {
      size_t close = _s.find('>', _i);
      if (close == std::string_view::npos) return false;
      _i = close + 1;
      return true;
    }
    size_t start = _i;
    while (_i < _s.size() && std::isalpha(static_cast<unsigned char>(_s[_i]))) ++_i;
    return _i - start >= 3;
  }
  bool Number(int& out, int maxDigits) {
    size_t start = _i;
    out = 0;
    while (_i < _s.size() && std::isdigit(static_cast<unsigned char>(_s[_i])) && _i - start < size_t(maxDigits))
      out = out * 10 + (_s[_i++] - '0');
    return _i > start;
  }
  // [+-]hh[:mm[:ss]] in seconds.
  bool Duration(int32_t& out) {
    int sign = Eat('-') ? -1 : (Eat('+'), 1);
    int h = 0, m = 0, sec = 0;
    if (!Number(h, 3)) return false;
    if (Eat(':') && (!Number(m, 2) || (Eat(':') && !Number(sec, 2)))) return false;
    out = sign * (h * 3600 + m * 60 + sec);
    return true;
  }
  bool Date(TimeZone::Rule::Date& d) {
    using Kind = TimeZone::Rule::Date::Kind;
    if (Eat('M')) {
      d.kind = Kind::Month;
      return Number(d.month, 2) && Eat('.') && Number(d.week, 1) && Eat('.') && Number(d.weekday, 1) && d.month >= 1 &&
             d.month <= 12 && d.week >= 1 && d.week <= 5 && d.weekday <= 6;
    }
    d.kind = Eat('J') ? Kind::Julian1 : Kind::Julian0;
    return Number(d.n, 3) && d.n <= 365 && (d.kind == Kind::Julian0 || d.n >= 1);
  }

 private:
  std::string_view _s;
  size_t _i = 0;
};

}  // namespace

std::optional<TimeZone::Rule> TimeZone::Rule::Parse(std::string_view text) {
  RuleReader r(text);
  Rule rule;
  int32_t west = 0;
  if (!r.Name() || !r.Duration(west)) return std::nullopt;
  rule.stdOffset = -west;
  if (r.done()) return rule;
  if (!r.Name()) return std::nullopt;
  rule.hasDst = true;
  rule.dstOffset = rule.stdOffset + 3600;
  if (!r.done() && !r.Eat(',')) {
    if (!r.Duration(west)) return std::nullopt;
    rule.dstOffset = -west;
    if (!r.Eat(',')) return std::nullopt;
  } else if (r.done()) {
    return std::nullopt;  // a daylight name needs its dates
  }
  if (!r.Date(rule.start) || (r.Eat('/') && !r.Duration(rule.startTime))) return std::nullopt;
  if (!r.Eat(',') || !r.Date(rule.end) || (r.Eat('/') && !r.Duration(rule.endTime))) return std::nullopt;
  if (!r.done()) return std::nullopt;
  return rule;
}

int64_t TimeZone::Rule::DayOf(const Date& d, int64_t year) const {
  const int64_t jan1 = DaysFromCivil(year, 1, 1);
  switch (d.kind) {
    case Date::Kind::Julian1: return jan1 + d.n - 1 + (IsLeap(year) && d.n >= 60 ? 1 : 0);
    case Date::Kind::Julian0: return jan1 + d.n;
    case Date::Kind::Month: break;
  }
  const int64_t first = DaysFromCivil(year, d.month, 1);
  const int64_t next = d.month == 12 ? DaysFromCivil(year + 1, 1, 1) : DaysFromCivil(year, d.month + 1, 1);
  int64_t day = first + (d.weekday - WeekdayFromDays(first) + 7) % 7 + int64_t(d.week - 1) * 7;
  while (day >= next) day -= 7;  // week 5 means the last one
  return day;
}

int32_t TimeZone::Rule::OffsetAt(int64_t t) const {
  if (!hasDst) return stdOffset;
  int year, month, day;
  CivilFromDays(FloorDiv(t + stdOffset, 86400), year, month, day);
  const int64_t start = DayOf(this->start, year) * 86400 + startTime - stdOffset;
  const int64_t end = DayOf(this->end, year) * 86400 + endTime - dstOffset;
  const bool dst = start < end ? (t >= start && t < end) : !(t >= end && t < start);
  return dst ? dstOffset : stdOffset;
}

// ---------------------------------------------------------------------------------------------
// TZif files

namespace {

class Bytes {
 public:
  explicit Bytes(std::string_view s) : _s(s) {}
  bool Has(size_t n) const { return _s.size() - _i >= n; }
  void Skip(size_t n) { _i += n; }
  size_t pos() const { return _i; }
  std::string_view rest() const { return _s.substr(_i); }
  uint8_t U8() { return uint8_t(_s[_i++]); }
  int64_t BigEndian(int bytes) {
    uint64_t v = 0;
    for (int k = 0; k < bytes; ++k) v = (v << 8) | uint8_t(_s[_i++]);
    if (bytes == 4) return int32_t(uint32_t(v));
    return int64_t(v);
  }

 private:
  std::string_view _s;
  size_t _i = 0;
};

struct TzifHeader {
  char version = 0;
  uint32_t isut = 0, isstd = 0, leap = 0, time = 0, type = 0, chars = 0;
};

bool ReadHeader(Bytes& b, TzifHeader& h) {
  if (!b.Has(44) || b.rest().substr(0, 4) != "TZif") return false;
  b.Skip(4);
  h.version = char(b.U8());
  b.Skip(15);
  uint32_t* counts[] = {&h.isut, &h.isstd, &h.leap, &h.time, &h.type, &h.chars};
  for (uint32_t* c : counts) *c = uint32_t(b.BigEndian(4));
  return h.type >= 1 && h.type <= 256 && h.time <= 100000 && h.chars <= 100000 && h.leap <= 100000 && h.isut <= 256 &&
         h.isstd <= 256;
}

size_t BlockSize(const TzifHeader& h, int timeBytes) {
  return size_t(h.time) * timeBytes + h.time + size_t(h.type) * 6 + h.chars + size_t(h.leap) * (timeBytes + 4) +
         h.isstd + h.isut;
}

std::string ZoneDirectory() {
  if (const char* dir = std::getenv("TZDIR"); dir && *dir) return dir;
  return "/usr/share/zoneinfo";
}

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

bool IsUtcName(std::string_view id) {
  return id == "UTC" || id == "Etc/UTC" || id == "GMT" || id == "Etc/GMT" || id == "Universal" || id == "Zulu" ||
         id == "Etc/Universal" || id == "Etc/Zulu" || id == "UCT" || id == "Etc/UCT";
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string out;
  char buf[8192];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    out.append(buf, size_t(in.gcount()));
    if (out.size() > (1u << 20)) return std::nullopt;  // no zone file is this large
  }
  return out;
}

}  // namespace

std::shared_ptr<const TimeZone> TimeZone::Parse(std::string id, std::string_view tzif) {
  const auto bad = [&] { return TimeZoneNotFoundError("The time zone file of '" + id + "' is damaged."); };
  Bytes b(tzif);
  TzifHeader h;
  if (!ReadHeader(b, h)) throw bad();
  int timeBytes = 4;
  if (h.version >= '2') {
    if (!b.Has(BlockSize(h, 4))) throw bad();
    b.Skip(BlockSize(h, 4));
    if (!ReadHeader(b, h)) throw bad();
    timeBytes = 8;
  }
  if (!b.Has(BlockSize(h, timeBytes))) throw bad();
  auto zone = std::make_shared<TimeZone>();
  zone->_id = std::move(id);
  for (uint32_t k = 0; k < h.time; ++k) zone->_transitions.push_back(b.BigEndian(timeBytes));
  for (uint32_t k = 0; k < h.time; ++k) {
    uint8_t type = b.U8();
    if (type >= h.type) throw bad();
    zone->_transitionTypes.push_back(type);
  }
  for (uint32_t k = 0; k < h.type; ++k) {
    zone->_typeOffsets.push_back(int32_t(b.BigEndian(4)));
    b.Skip(2);  // is-dst flag and abbreviation index
  }
  if (!std::is_sorted(zone->_transitions.begin(), zone->_transitions.end())) throw bad();
  zone->_initialOffset = zone->_typeOffsets.front();
  b.Skip(h.chars + size_t(h.leap) * (timeBytes + 4) + h.isstd + h.isut);
  if (timeBytes == 8) {
    std::string_view footer = b.rest();
    if (footer.size() >= 2 && footer.front() == '\n') {
      footer.remove_prefix(1);
      footer = footer.substr(0, footer.find('\n'));
      if (!footer.empty()) {
        auto rule = Rule::Parse(footer);
        if (!rule) throw bad();
        zone->_rule = std::make_shared<const Rule>(*rule);
      }
    }
  }
  return zone;
}

std::shared_ptr<const TimeZone> TimeZone::Utc() {
  static const auto utc = [] {
    auto zone = std::make_shared<TimeZone>();
    zone->_id = "UTC";
    return std::shared_ptr<const TimeZone>(zone);
  }();
  return utc;
}

std::shared_ptr<const TimeZone> TimeZone::Find(std::string_view id) {
  const std::string notFound = "The time zone ID '" + std::string(id) + "' was not found on the local computer.";
  if (!IsZoneIdentifier(id)) throw TimeZoneNotFoundError(notFound);
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const TimeZone>, std::less<>> cache;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(id); it != cache.end()) return it->second;
  std::shared_ptr<const TimeZone> zone;
  if (auto bytes = ReadSmallFile(ZoneDirectory() + "/" + std::string(id))) {
    zone = Parse(std::string(id), *bytes);
  } else if (IsUtcName(id)) {
    zone = Utc();
  } else {
    throw TimeZoneNotFoundError(notFound);
  }
  cache.emplace(std::string(id), zone);
  return zone;
}

int64_t TimeZone::OffsetSeconds(int64_t t) const {
  if (_transitions.empty() || t < _transitions.front()) {
    if (_transitions.empty() && _rule) return _rule->OffsetAt(t);
    return _initialOffset;
  }
  if (t >= _transitions.back() && _rule) return _rule->OffsetAt(t);
  auto it = std::upper_bound(_transitions.begin(), _transitions.end(), t);
  return _typeOffsets[_transitionTypes[size_t(it - _transitions.begin()) - 1]];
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
