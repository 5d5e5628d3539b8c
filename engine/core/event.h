// Events: multicast delegates that survive listeners removing themselves while being called, and
// the content-bound event of buttons (persistent calls to bindable methods, then code listeners).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {

using ListenerId = uint64_t;

template <typename... Args>
class Action {
 public:
  using Fn = std::function<void(Args...)>;

  ListenerId Add(Fn fn) {
    listeners_.push_back({++lastId_, std::move(fn)});
    return lastId_;
  }
  ListenerId operator+=(Fn fn) { return Add(std::move(fn)); }
  void Remove(ListenerId id) {
    for (auto& l : listeners_)
      if (l.id == id) l.fn = nullptr;
    if (depth_ == 0) Compact();
  }
  void operator-=(ListenerId id) { Remove(id); }
  void Clear() {
    for (auto& l : listeners_) l.fn = nullptr;
    if (depth_ == 0) Compact();
  }
  bool empty() const {
    for (auto& l : listeners_)
      if (l.fn) return false;
    return true;
  }
  size_t size() const {
    size_t n = 0;
    for (auto& l : listeners_) n += l.fn ? 1 : 0;
    return n;
  }

  // Listeners added during the call are not called this time; removed ones are skipped.
  void Invoke(Args... args) {
    ++depth_;
    const size_t count = listeners_.size();
    for (size_t i = 0; i < count; ++i) {
      if (listeners_[i].fn) {
        Fn fn = listeners_[i].fn;  // the listener may remove itself while running
        fn(args...);
      }
    }
    if (--depth_ == 0) Compact();
  }
  void operator()(Args... args) { Invoke(std::forward<Args>(args)...); }

 private:
  struct Listener {
    ListenerId id;
    Fn fn;
  };
  void Compact() {
    std::erase_if(listeners_, [](const Listener& l) { return !l.fn; });
  }
  std::vector<Listener> listeners_;
  ListenerId lastId_ = 0;
  int depth_ = 0;
};

struct PersistentCall {
  Ref<Component> target;
  std::string method;
  bool hasArg = false;
  int arg = 0;
};

// A button's click event: calls bound in content first, then listeners added by code.
class PersistentEvent {
 public:
  std::vector<PersistentCall> calls;

  PersistentEvent() = default;
  // Copies carry the content-bound calls only; code listeners belong to the original.
  PersistentEvent(const PersistentEvent& other) : calls(other.calls) {}
  PersistentEvent& operator=(const PersistentEvent& other) {
    calls = other.calls;
    return *this;
  }

  ListenerId AddListener(std::function<void()> fn) { return listeners_.Add(std::move(fn)); }
  void RemoveListener(ListenerId id) { listeners_.Remove(id); }
  void RemoveAllListeners() { listeners_.Clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  void Invoke();

 private:
  Action<> listeners_;
};

}  // namespace engine
