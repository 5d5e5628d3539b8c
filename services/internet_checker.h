// InternetChecker: decides over and over whether the internet can be reached, and announces
// changes. A component on the service locator's object.
#pragma once

#include <functional>
#include <string>

#include "engine/core/event.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace Vantor {

class InternetChecker final : public engine::Behaviour {
 public:
  // The answer of the last finished check; true until the first one finishes.
  static bool InternetAvailable();
  // Notified with the new answer when it changes.
  static engine::ListenerId AddInternetAvailabilityChanged(std::function<void(bool)> listener);
  static void RemoveInternetAvailabilityChanged(engine::ListenerId id);

  // Starts a check cycle unless one is running.
  void Init();

  static void Register(engine::TypeBuilder<InternetChecker>& type);

 protected:
  void Update() override;

 private:
  struct Shared;
  static Shared& State();
  engine::Routine CheckConnection();
  void CheckExStatus();

  std::string IP1 = "1.1.1.1";
  std::string IP2 = "8.8.8.8";
  std::string IP3 = "8.8.4.4";
  float CheckDelay = 2.0f;
  float MaxResponseTime = 3.0f;
  bool _exInternetStatus = true;
  bool _isRunning = false;
  engine::Coroutine _cycle;  // a cycle stopped by deactivation leaves _isRunning set
};

}  // namespace Vantor
