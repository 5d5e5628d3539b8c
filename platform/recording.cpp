/*
 * Keeps a bounded log of calls in memory and writes events out as JSON lines. CallLog is a queue
 * of texts; EventsWriter builds one object per Write, hands the arguments to the tap first and
 * then puts the line in its file, if one is open. The EventValue and EventParams functions turn
 * typed parameters into text or JSON and hold no state. Each class guards its state with its own
 * mutex, which is not recursive, so a method must not call another locking method while it holds
 * the lock.
 */
#include "platform/recording.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace platform {

void CallLog::Add(std::string call) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(call));
  // Add grows the queue by one at a time, so one removal restores the bound: at 10001 entries the
  // oldest goes and 10000 stay.
  if (entries_.size() > kMaxEntries) entries_.pop_front();
}

std::vector<std::string> CallLog::entries() const {
  std::lock_guard lock(mutex_);
  // The copy is built before the lock is released, so the caller gets a snapshot that later calls
  // to Add do not change.
  return {entries_.begin(), entries_.end()};
}

bool CallLog::Contains(std::string_view call) const {
  std::lock_guard lock(mutex_);
  return std::find(entries_.begin(), entries_.end(), call) != entries_.end();
}

void CallLog::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

std::string EventValueText(const EventValue& value) {
  return std::visit([](const auto& v) { return engine::ToString(v); }, value);
}

nlohmann::ordered_json EventValueJson(const EventValue& value) {
  // A float goes out as the double of its shortest text (0.2f as 0.2, not 0.20000000298023224).
  if (const float* f = std::get_if<float>(&value)) {
    const std::string text = engine::ToString(*f);
    // Starts as the plain widening, because from_chars leaves its output untouched when it cannot
    // parse the text.
    double widened = *f;
    std::from_chars(text.data(), text.data() + text.size(), widened);
    return widened;
  }
  return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, value);
}

nlohmann::ordered_json EventParamsJson(const EventParams& params) {
  auto out = nlohmann::ordered_json::object();
  // A repeated key keeps its first position but takes the last value: a=1, b=2, a=3 gives
  // {"a":3,"b":2}.
  for (const auto& [key, value] : params) out[key] = EventValueJson(value);
  return out;
}

EventsWriter::~EventsWriter() { Close(); }

bool EventsWriter::Open(const std::filesystem::path& path, std::string* error, Mode mode) {
  std::lock_guard lock(mutex_);
  // The old file is closed first, so a failed Open leaves the writer closed instead of still
  // writing to the previous file.
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), mode == Mode::Append ? "a" : "w");
  path_ = path.string();
  failed_ = false;
  if (!file_ && error) *error = "cannot write events to " + path.string() + ": " + std::strerror(errno);
  return file_ != nullptr;
}

void EventsWriter::Close() {
  std::lock_guard lock(mutex_);
  if (file_) std::fclose(file_);
  // Makes a second Close, such as the destructor's after an explicit one, do nothing.
  file_ = nullptr;
}

bool EventsWriter::isOpen() const {
  std::lock_guard lock(mutex_);
  return file_ != nullptr;
}

std::string_view RecordKindName(RecordKind kind) {
  switch (kind) {
    case RecordKind::Event: return "event";
    case RecordKind::UserProperty: return "user_property";
    case RecordKind::Consent: return "consent";
    case RecordKind::Connectivity: return "connectivity";
    case RecordKind::Device: return "device";
    case RecordKind::Launch: return "launch";
  }
  return "event";
}

void EventsWriter::SetTap(Tap tap) {
  std::lock_guard lock(mutex_);
  tap_ = std::move(tap);
}

void EventsWriter::Write(std::string_view service, std::string_view name, const nlohmann::ordered_json& params,
                         RecordKind kind) {
  std::lock_guard lock(mutex_);
  if (tap_) tap_(service, kind, name, params);
  if (!file_) return;
  nlohmann::ordered_json line;
  line["service"] = service;
  line["kind"] = RecordKindName(kind);
  line["name"] = name;
  // A null `params` becomes {} in the file; the tap above has already seen it as null.
  line["params"] = params.is_null() ? nlohmann::ordered_json::object() : params;
  // Microseconds are plenty, and keep the text short.
  line["virtual_time"] = now_ ? std::round((*now_)() * 1e6) / 1e6 : 0.0;
  line["time"] = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Event texts come from game code and remote values: never let a stray byte throw here.
  std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  text += '\n';
  bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0;
  // Only the message is held back: later writes are still tried, and the next Open clears failed_
  // so that a new file can report its own error.
  if (!written && !failed_) {
    failed_ = true;  // said once: a full disk would otherwise repeat it for every event
    engine::Debug::LogError("Events could not be written to " + path_ + ": " + std::strerror(errno));
  }
}

}  // namespace platform
