/*
 * Collects callbacks from other threads under one mutex and runs them in posting order, logging a
 * std::exception from one so the rest still run.
 */
#include "engine/core/main_thread.h"

#include "engine/core/log.h"

namespace engine {

namespace {
std::mutex& QueueMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::function<void()>>& Pending() {
  static std::vector<std::function<void()>> pending;
  return pending;
}
}  // namespace

void MainThreadQueue::Post(std::function<void()> action) {
  std::lock_guard lock(QueueMutex());
  Pending().push_back(std::move(action));
}

void MainThreadQueue::Drain() {
  static std::vector<std::function<void()>> running;  // kept to reuse its storage
  {
    std::lock_guard lock(QueueMutex());
    if (Pending().empty()) return;
    // Swapping empties the queue under the lock; actions then run unlocked, so one may Post and
    // its work waits for the next Drain.
    running.swap(Pending());
  }
  for (auto& action : running) {
    try {
      action();
    } catch (const std::exception& e) { Debug::LogException(e); }
  }
  running.clear();
}

void MainThreadQueue::Clear() {
  std::lock_guard lock(QueueMutex());
  Pending().clear();
}

}  // namespace engine
