// Events of the services layer: anyone may subscribe and unsubscribe, only the owner raises.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

#include "engine/core/event.h"

namespace Vantor {

template <typename Owner, typename... Args>
class Event {
 public:
  engine::ListenerId Add(std::function<void(Args...)> fn) { return _listeners.Add(std::move(fn)); }
  void Remove(engine::ListenerId id) { _listeners.Remove(id); }
  size_t size() const { return _listeners.size(); }

 private:
  friend Owner;
  void Invoke(Args... args) { _listeners.Invoke(args...); }
  void Clear() { _listeners.Clear(); }
  engine::Action<Args...> _listeners;
};

}  // namespace Vantor
