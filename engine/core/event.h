// Events: multicast delegates that survive listeners removing themselves while being called, and
// the content-bound event of buttons (persistent calls to bindable methods, then code listeners).
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {

using ListenerId = uint64_t;

// Removes a listener when it goes out of scope, unless released. Safe when the event it came from
// is gone first: the connection then does nothing.
class ScopedConnection {
 public:
  ScopedConnection() = default;
  ScopedConnection(std::weak_ptr<const bool> source, std::function<void()> disconnect)
      : source_(std::move(source)), disconnect_(std::move(disconnect)) {}
  ScopedConnection(ScopedConnection&& other) noexcept { *this = std::move(other); }
  ScopedConnection& operator=(ScopedConnection&& other) noexcept {
    if (this != &other) {
      Disconnect();
      source_ = std::move(other.source_);
      disconnect_ = std::move(other.disconnect_);
      other.Release();
    }
    return *this;
  }
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  ~ScopedConnection() { Disconnect(); }

  void Disconnect() {
    if (disconnect_ && !source_.expired()) disconnect_();
    Release();
  }
  // Keeps the listener for as long as its event lives.
  void Release() {
    disconnect_ = nullptr;
    source_.reset();
  }
  bool connected() const { return disconnect_ && !source_.expired(); }

 private:
  std::weak_ptr<const bool> source_;
  std::function<void()> disconnect_;
};

// The multicast delegate for code on the main thread. Listeners may add or remove listeners (and
// themselves) while being called: added ones are called from the next Invoke, removed ones are
// skipped, and a removed listener is destroyed only once no call is running.
template <typename... Args>
class Action {
 public:
  using Fn = std::function<void(Args...)>;

  Action() = default;
  // A copy or move starts with its own listeners; connections stay with the original.
  Action(const Action& other) : listeners_(other.listeners_), lastId_(other.lastId_) {}
  Action& operator=(const Action& other) {
    if (this != &other) {
      Clear();
      for (const auto& l : other.listeners_)
        if (l.live) listeners_.push_back(l);
      lastId_ = std::max(lastId_, other.lastId_);
    }
    return *this;
  }

  ListenerId Add(Fn fn) {
    listeners_.push_back({++lastId_, std::move(fn), true});
    return lastId_;
  }
  ListenerId operator+=(Fn fn) { return Add(std::move(fn)); }
  // Add, with a connection that removes the listener when it goes out of scope.
  [[nodiscard]] ScopedConnection Connect(Fn fn) {
    const ListenerId id = Add(std::move(fn));
    return ScopedConnection(alive_, [this, id] { Remove(id); });
  }
  void Remove(ListenerId id) {
    for (auto& l : listeners_)
      if (l.id == id) l.live = false;
    if (depth_ == 0) Compact();
  }
  void operator-=(ListenerId id) { Remove(id); }
  void Clear() {
    for (auto& l : listeners_) l.live = false;
    if (depth_ == 0) Compact();
  }
  bool empty() const { return size() == 0; }
  size_t size() const {
    size_t n = 0;
    for (auto& l : listeners_) n += l.live ? 1 : 0;
    return n;
  }

  void Invoke(Args... args) {
    ++depth_;
    const size_t count = listeners_.size();  // listeners added now wait for the next call
    for (size_t i = 0; i < count; ++i)
      if (listeners_[i].live && listeners_[i].fn) listeners_[i].fn(args...);
    if (--depth_ == 0) Compact();
  }
  void operator()(Args... args) { Invoke(std::forward<Args>(args)...); }

 private:
  struct Listener {
    ListenerId id;
    Fn fn;
    bool live;
  };
  void Compact() {
    std::erase_if(listeners_, [](const Listener& l) { return !l.live; });
  }
  // Listeners are kept in a deque so that adding one during a call moves none of the others.
  std::deque<Listener> listeners_;
  ListenerId lastId_ = 0;
  int depth_ = 0;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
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
  // Counts the times content filled `calls`: a prefab override that replaces the list leaves the
  // prefab's own bindings, still waiting to be resolved, nothing to write into.
  unsigned contentReads = 0;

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
