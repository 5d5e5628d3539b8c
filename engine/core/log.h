// Logging: information, warning, error and exception entries with an optional context object.
// Messages are kept verbatim (colour mark-up included); sinks decide how to show them.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/format.h"

namespace engine {

class Object;

enum class LogType { Log, Warning, Error, Exception };

std::string_view LogTypeName(LogType type);

struct LogEntry {
  LogType type = LogType::Log;
  std::string message;
  std::string context;  // name of the context object, empty when none
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(const LogEntry& entry) = 0;
};

// Writes to stderr; renders <color=..>, <b>, <i> mark-up as terminal colours when stderr is a tty.
class ConsoleSink final : public LogSink {
 public:
  void Write(const LogEntry& entry) override;
};

// Appends one line per entry to a file, mark-up left as text.
class FileSink final : public LogSink {
 public:
  explicit FileSink(const std::string& path);
  ~FileSink() override;
  bool ok() const { return file_ != nullptr; }
  void Write(const LogEntry& entry) override;

 private:
  std::FILE* file_ = nullptr;
};

// Keeps entries in memory, for tests and for the desktop build's console overlay.
class CaptureSink final : public LogSink {
 public:
  void Write(const LogEntry& entry) override;
  std::vector<LogEntry> entries() const;
  bool Contains(std::string_view text) const;
  size_t Count(LogType type) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
};

// The engine's log front: Debug::Log("x {0}", v). Thread-safe; sinks are called in order.
class Debug {
 public:
  static void Log(std::string_view message, const Object* context = nullptr);
  static void LogWarning(std::string_view message, const Object* context = nullptr);
  static void LogError(std::string_view message, const Object* context = nullptr);
  static void LogException(const std::exception& e, const Object* context = nullptr);
  static void Write(LogType type, std::string_view message, const Object* context = nullptr);

  template <typename... Args>
  static void LogFormat(std::string_view fmt, const Args&... args) {
    Log(Format(fmt, args...));
  }

  static void AddSink(std::shared_ptr<LogSink> sink);
  static void RemoveSink(const std::shared_ptr<LogSink>& sink);
  static void ClearSinks();

  // Development-build switch: true in development builds (default), false in release play.
  static bool isDebugBuild();
  static void SetDebugBuild(bool on);
};

// Runs `fn`; an exception it throws is logged with `context` instead of escaping, so one failing
// component never stops the frame for the others.
template <typename Fn>
void CallGuarded(const Object* context, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) { Debug::LogException(e, context); }
}

// Strips <color=...>, </color>, <b>, </b>, <i>, </i>, <size=..>, </size> tags.
std::string StripMarkup(std::string_view text);

}  // namespace engine
