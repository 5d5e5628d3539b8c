// A multicast event that may be raised on one thread while listeners are added or removed on
// another: the ad network raises its notifications on its own threads, while the game subscribes
// and unsubscribes on the main thread.
//
// Listeners run in the order they were added, on the raising thread, outside the event's lock. Once
// Remove (or Clear) returns, the removed listener is neither running on another thread nor called
// again, so an object may unsubscribe in its destructor and then be freed safely. A listener may
// remove itself (or any other) while running; that call does not wait for itself.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

using EventListenerId = uint64_t;

namespace detail {
// The listener slots the current thread is inside, innermost last.
inline thread_local std::vector<const void*> runningSlots;
}  // namespace detail

template <typename... Args>
class ThreadSafeEvent {
 public:
  using Fn = std::function<void(Args...)>;

  ThreadSafeEvent() = default;
  ThreadSafeEvent(const ThreadSafeEvent&) = delete;
  ThreadSafeEvent& operator=(const ThreadSafeEvent&) = delete;

  EventListenerId Add(Fn fn) {
    std::lock_guard lock(mutex_);
    slots_.push_back(std::make_shared<Slot>(++lastId_, std::move(fn)));
    return lastId_;
  }
  EventListenerId operator+=(Fn fn) { return Add(std::move(fn)); }

  void Remove(EventListenerId id) {
    std::unique_lock lock(mutex_);
    auto it = std::find_if(slots_.begin(), slots_.end(), [id](const auto& s) { return s->id == id; });
    if (it == slots_.end()) return;
    std::shared_ptr<Slot> slot = *it;
    slots_.erase(it);
    slot->removed = true;
    WaitUntilIdle(lock, *slot);
  }
  void operator-=(EventListenerId id) { Remove(id); }

  void Clear() {
    std::unique_lock lock(mutex_);
    std::vector<std::shared_ptr<Slot>> slots = std::move(slots_);
    slots_.clear();
    for (auto& slot : slots) slot->removed = true;
    for (auto& slot : slots) WaitUntilIdle(lock, *slot);
  }

  bool empty() const {
    std::lock_guard lock(mutex_);
    return slots_.empty();
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return slots_.size();
  }

  // Listeners added while raising are not called this time; listeners removed meanwhile are skipped.
  void Invoke(Args... args) {
    std::vector<std::shared_ptr<Slot>> slots;
    {
      std::lock_guard lock(mutex_);
      slots = slots_;
    }
    for (auto& slot : slots) {
      {
        std::lock_guard lock(mutex_);
        if (slot->removed) continue;
        ++slot->running;
      }
      detail::runningSlots.push_back(slot.get());
      try {
        slot->fn(args...);
      } catch (...) {
        Leave(*slot);
        throw;
      }
      Leave(*slot);
    }
  }

 private:
  struct Slot {
    Slot(EventListenerId id, Fn fn) : id(id), fn(std::move(fn)) {}
    EventListenerId id;
    Fn fn;
    int running = 0;  // calls in progress on any thread; guarded by mutex_
    bool removed = false;
  };

  void Leave(Slot& slot) {
    detail::runningSlots.pop_back();
    std::lock_guard lock(mutex_);
    --slot.running;
    idle_.notify_all();
  }

  // Waits for calls of `slot` on other threads; calls on this thread (a listener removing itself,
  // perhaps through several nested events) cannot finish while we wait, so they are not awaited.
  void WaitUntilIdle(std::unique_lock<std::mutex>& lock, const Slot& slot) {
    const int mine = int(std::count(detail::runningSlots.begin(), detail::runningSlots.end(), &slot));
    idle_.wait(lock, [&] { return slot.running <= mine; });
  }

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::vector<std::shared_ptr<Slot>> slots_;
  EventListenerId lastId_ = 0;
};

}  // namespace platform
