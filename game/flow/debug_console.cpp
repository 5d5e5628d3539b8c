/*
 * Captures log entries while the component is enabled. OnEnable registers a sink, writers append
 * to it under its lock, and lines() returns a copy.
 */
#include "game/flow/debug_console.h"

#include "engine/core/registry.h"

namespace hushwing::flow {

void DebugConsole::Sink::Write(const engine::LogEntry& entry) {
  std::lock_guard lock(mutex_);
  // Appending comes before trimming: with a limit of 200, entry 201 pushes out the oldest.
  lines_.push_back(entry);
  while (lines_.size() > limit_) lines_.pop_front();
}

std::vector<engine::LogEntry> DebugConsole::Sink::Lines() const {
  std::lock_guard lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

void DebugConsole::Sink::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

std::vector<engine::LogEntry> DebugConsole::lines() const {
  return sink_ ? sink_->Lines() : std::vector<engine::LogEntry>{};
}

void DebugConsole::Clear() {
  if (sink_) sink_->Clear();
}

void DebugConsole::OnEnable() {
  // One sink serves every enable, so its limit is fixed at the first; zero or a negative maxLines
  // becomes 1.
  if (!sink_) sink_ = std::make_shared<Sink>(size_t(maxLines > 0 ? maxLines : 1));
  engine::Debug::AddSink(sink_);
}

// The lines stay readable while hidden; only the capture stops.
void DebugConsole::OnDisable() {
  if (sink_) engine::Debug::RemoveSink(sink_);
}

}  // namespace hushwing::flow

using hushwing::flow::DebugConsole;

HUSHWING_COMPONENT(DebugConsole) { type.Field("maxLines", &DebugConsole::maxLines); }
