/*
 * Turns engine messages into entries and hands them to a shared list of sinks. The Debug logging
 * calls meet in Debug::Write, which builds one LogEntry and passes it to the sinks in list order
 * while holding the mutex in LogState; changes to the list take the same mutex. Messages keep
 * their mark-up until the console sink renders it. Since the lock is held while sinks run, a sink
 * must not call back into Debug.
 */
#include "engine/core/log.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/object.h"

namespace engine {

namespace detail {
// Scans once from left to right and does not rescan inserted arguments, so braces inside an
// argument stay as they are. Doubled braces are tested first: "{{0}}" gives "{0}" rather than the
// first argument.
std::string FormatImpl(std::string_view fmt, const std::string* args, size_t count) {
  std::string out;
  out.reserve(fmt.size() + 16);
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c == '{' && i + 1 < fmt.size() && fmt[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    if (c == '}' && i + 1 < fmt.size() && fmt[i + 1] == '}') {
      out += '}';
      ++i;
      continue;
    }
    if (c == '{') {
      size_t close = fmt.find('}', i);
      if (close != std::string_view::npos && close > i + 1) {
        size_t index = 0;
        auto digits = fmt.substr(i + 1, close - i - 1);
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // The whole text between the braces must be a number below count. With two arguments "{1}"
        // inserts the second, while "{2}", "{x}" and "{1x}" fall through and are copied as
        // written.
        if (r.ec == std::errc() && r.ptr == digits.data() + digits.size() && index < count) {
          out += args[index];
          i = close;
          continue;
        }
      }
    }
    out += c;
  }
  return out;
}
}  // namespace detail

namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::shared_ptr<LogSink>> sinks{std::make_shared<ConsoleSink>()};
  bool debugBuild = true;
};

LogState& State() {
  // Built on first use, which lets code running during static initialisation log too.
  static LogState state;
  return state;
}

std::string_view ColourCode(std::string_view name) {
  if (name == "red") return "\x1b[31m";
  if (name == "green") return "\x1b[32m";
  if (name == "yellow") return "\x1b[33m";
  if (name == "blue") return "\x1b[34m";
  if (name == "magenta") return "\x1b[35m";
  if (name == "cyan") return "\x1b[36m";
  if (name == "white") return "\x1b[37m";
  if (name == "orange") return "\x1b[38;5;208m";
  return "\x1b[39m";
}

// Rewrites mark-up tags; `colour` chooses terminal escapes or plain text.
std::string RenderMarkup(std::string_view text, bool colour) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view tag = text.substr(i + 1, close - i - 1);
        std::string_view code;
        bool known = true;
        if (tag.starts_with("color=")) {
          std::string_view name = tag.substr(6);
          if (!name.empty() && (name.front() == '"' || name.front() == '\'')) name = name.substr(1, name.size() - 2);
          code = ColourCode(name);
        } else if (tag == "/color") {
          code = "\x1b[39m";
        } else if (tag == "b") {
          code = "\x1b[1m";
        } else if (tag == "/b") {
          code = "\x1b[22m";
        } else if (tag == "i") {
          code = "\x1b[3m";
        } else if (tag == "/i") {
          code = "\x1b[23m";
        } else if (tag.starts_with("size=") || tag == "/size") {
          // Size tags count as known with an empty code, so they vanish from the output in both
          // modes.
          code = "";
        } else {
          // An unrecognised tag is ordinary text: its brackets and content are copied one
          // character at a time below.
          known = false;
        }
        if (known) {
          if (colour) out += code;
          i = close + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

}  // namespace

std::string_view LogTypeName(LogType type) {
  switch (type) {
    case LogType::Log: return "info";
    case LogType::Warning: return "warning";
    case LogType::Error: return "error";
    case LogType::Exception: return "exception";
  }
  return "info";
}

std::string StripMarkup(std::string_view text) { return RenderMarkup(text, false); }

void ConsoleSink::Write(const LogEntry& entry) {
  static const bool tty = isatty(STDERR_FILENO) != 0;
  // The reset at the end keeps an unclosed tag from colouring later output. Without a terminal the
  // message goes out with its tags as text.
  std::string line = tty ? RenderMarkup(entry.message, true) + "\x1b[0m" : entry.message;
  const char* prefix = entry.type == LogType::Log       ? ""
                       : entry.type == LogType::Warning ? "warning: "
                       : entry.type == LogType::Error   ? "error: "
                                                        : "exception: ";
  std::fprintf(stderr, "%s%s\n", prefix, line.c_str());
}

FileSink::FileSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FileSink::~FileSink() {
  if (file_) std::fclose(file_);
}

void FileSink::Write(const LogEntry& entry) {
  if (!file_) return;
  // The joined context string is a temporary that lives until the call ends, so its c_str() stays
  // valid while fprintf reads it.
  std::fprintf(file_, "[%s] %s%s%s\n", std::string(LogTypeName(entry.type)).c_str(), entry.message.c_str(),
               entry.context.empty() ? "" : " (", entry.context.empty() ? "" : (entry.context + ")").c_str());
  // Flushed per entry so that the last lines are not left in the stdio buffer if the process dies.
  std::fflush(file_);
}

void CaptureSink::Write(const LogEntry& entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(entry);
}

std::vector<LogEntry> CaptureSink::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

bool CaptureSink::Contains(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const LogEntry& e) { return e.message.find(text) != std::string::npos; });
}

size_t CaptureSink::Count(LogType type) const {
  std::lock_guard lock(mutex_);
  return size_t(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.type == type; }));
}

void CaptureSink::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

void Debug::Write(LogType type, std::string_view message, const Object* context) {
  // The context's name is copied into the entry, so sinks may keep it after the object is gone.
  LogEntry entry{type, std::string(message), context ? context->name() : std::string()};
  auto& state = State();
  std::lock_guard lock(state.mutex);
  for (auto& sink : state.sinks) sink->Write(entry);
}

void Debug::Log(std::string_view message, const Object* context) { Write(LogType::Log, message, context); }
void Debug::LogWarning(std::string_view message, const Object* context) { Write(LogType::Warning, message, context); }
void Debug::LogError(std::string_view message, const Object* context) { Write(LogType::Error, message, context); }
void Debug::LogException(const std::exception& e, const Object* context) {
  Write(LogType::Exception, e.what(), context);
}

void Debug::AddSink(std::shared_ptr<LogSink> sink) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // There is no check for null or duplicates: Write dereferences the pointer, and a sink added
  // twice gets each entry twice.
  state.sinks.push_back(std::move(sink));
}

void Debug::RemoveSink(const std::shared_ptr<LogSink>& sink) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // Removes each copy of the pointer; once this returns, no write to the sink through Debug is
  // under way.
  std::erase(state.sinks, sink);
}

void Debug::ClearSinks() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // Also drops the default console sink, after which messages go nowhere until AddSink is called.
  state.sinks.clear();
}

bool Debug::isDebugBuild() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  return state.debugBuild;
}

void Debug::SetDebugBuild(bool on) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.debugBuild = on;
}

}  // namespace engine
