// Behaviour: a component that runs routines and timed invocations.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class Behaviour : public Component {
 public:
  // Runs the routine's first stretch now. Fails with an error on an inactive object.
  Coroutine StartCoroutine(Routine routine);
  void StopCoroutine(Coroutine routine);
  void StopAllCoroutines();

  // Calls a bindable method of this component's registered type, or the given action, after
  // `delay` seconds of game time (and then every `rate` seconds for InvokeRepeating).
  void Invoke(std::string_view method, float delay);
  void Invoke(std::string_view name, float delay, std::function<void()> action);
  void InvokeRepeating(std::string_view method, float delay, float rate);
  void InvokeRepeating(std::string_view name, float delay, float rate, std::function<void()> action);
  void CancelInvoke();
  void CancelInvoke(std::string_view name);
  bool IsInvoking(std::string_view name) const;
  bool IsInvoking() const;
};

}  // namespace engine
