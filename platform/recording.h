// What the stand-ins record: the calls they receive, for tests, and the events they deliver, as
// JSON lines for users (`--events-out FILE`).
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/clock.h"

namespace platform {

// Calls in the order received, as text such as `LogEvent(level_start, {"level":"3"})`. Thread-safe.
// Keeps the most recent entries only, so a long desktop session does not grow without end.
class CallLog {
 public:
  static constexpr size_t kMaxEntries = 10000;

  void Add(std::string call);
  std::vector<std::string> entries() const;
  bool Contains(std::string_view call) const;  // an entry equal to `call`
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> entries_;
};

// A parameter value with a text form: text, integer, decimal number or bool.
using EventValue = std::variant<bool, int64_t, float, double, std::string>;
// Parameters in the order the caller enumerated them.
using EventParams = std::vector<std::pair<std::string, EventValue>>;

// Text form of a value: bools as "True"/"False", numbers in their shortest round-trip form.
std::string EventValueText(const EventValue& value);
nlohmann::ordered_json EventValueJson(const EventValue& value);
nlohmann::ordered_json EventParamsJson(const EventParams& params);

// What a line of the events output records.
enum class RecordKind { Event, UserProperty, Consent, Connectivity, Device, Launch };
std::string_view RecordKindName(RecordKind kind);  // "event", "user_property", "consent", ...

// Writes one JSON object per line: {"service", "kind", "name", "params", "virtual_time", "time"}.
// "virtual_time" is the device clock's seconds since start-up (the virtual clock in headless runs,
// so a seeded run repeats it exactly); "time", last on the line, is the wall clock in Unix
// seconds. Closed until Open succeeds; writing while closed does nothing. Each line is flushed.
// The file is guarded, so any thread may write; the clock is read on each write, so with a clock
// that belongs to the main thread (the engine's), write from that thread, as the stand-ins do.
class EventsWriter {
 public:
  EventsWriter() = default;
  // `now` gives "virtual_time" and must outlive the writer; without it the field is 0.
  explicit EventsWriter(const Clock& now) : now_(&now) {}
  ~EventsWriter();
  EventsWriter(const EventsWriter&) = delete;
  EventsWriter& operator=(const EventsWriter&) = delete;

  // Truncate starts the file afresh (a new run); Append goes on after what is there (a relaunch
  // within a run, the same device going on).
  enum class Mode { Truncate, Append };
  // Creates the file or opens it as `mode` says. Returns false, with `error` describing why, when
  // it can't.
  bool Open(const std::filesystem::path& path, std::string* error = nullptr, Mode mode = Mode::Truncate);
  void Close();
  bool isOpen() const;

  void Write(std::string_view service, std::string_view name, const nlohmann::ordered_json& params,
             RecordKind kind = RecordKind::Event);

  // Sees every line as it is written, file open or not, on the writing thread and under the
  // writer's lock (so it must not write itself): the headless runner's reports measure a run by it.
  using Tap = std::function<void(std::string_view service, RecordKind kind, std::string_view name,
                                 const nlohmann::ordered_json& params)>;
  void SetTap(Tap tap);

 private:
  const Clock* now_ = nullptr;
  Tap tap_;
  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
};

}  // namespace platform
