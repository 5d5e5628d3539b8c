// The debug console overlay's model: while its object is active it keeps the most recent log
// lines, mark-up included, for the desktop build to draw over the game.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace hushwing::flow {

class DebugConsole : public engine::Behaviour {
 public:
  int maxLines = 200;  // editor setting; older lines are dropped

  // Oldest first.
  std::vector<engine::LogEntry> lines() const;
  void Clear();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }

 private:
  // Logs may come from any thread; the sink keeps its own lock.
  class Sink final : public engine::LogSink {
   public:
    explicit Sink(size_t limit) : limit_(limit) {}
    void Write(const engine::LogEntry& entry) override;
    std::vector<engine::LogEntry> Lines() const;
    void Clear();

   private:
    mutable std::mutex mutex_;
    std::deque<engine::LogEntry> lines_;
    size_t limit_;
  };
  std::shared_ptr<Sink> sink_;
};

}  // namespace hushwing::flow
