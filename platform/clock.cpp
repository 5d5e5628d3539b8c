#include "platform/clock.h"

#include <chrono>

#include "engine/core/main_thread.h"

namespace platform {

Clock RealClock() {
  static const auto origin = std::chrono::steady_clock::now();
  return [] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count(); };
}

void DeliverOnMainThread(const Clock& now, double due, std::weak_ptr<void> owner, std::function<void()> action) {
  // Re-posts itself each drain until due: the queue is drained once per frame, so this is a poll per
  // frame and needs no timer hook in the engine.
  engine::MainThreadQueue::Post([&now, due, owner = std::move(owner), action = std::move(action)]() mutable {
    if (owner.expired()) return;
    if (now() >= due)
      action();
    else
      DeliverOnMainThread(now, due, std::move(owner), std::move(action));
  });
}

}  // namespace platform
