/*
 * Runs a repeating connection check as a coroutine and shares its answer through static state.
 * Update calls Init every frame, which starts a new cycle as soon as the last has ended. A cycle
 * pings three addresses, stores the result, lets CheckExStatus record and announce a change, then
 * waits before it ends.
 */
#include "services/internet_checker.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "platform/device.h"

namespace Vantor {

struct InternetChecker::Shared {
  bool internetAvailable = true;
  engine::Action<bool> changed;
};

InternetChecker::Shared& InternetChecker::State() {
  static Shared state;
  // The static flag makes this registration happen once, at the first call of State. The reset
  // drops listeners as well as the answer, so neither carries over into another world.
  [[maybe_unused]] static const bool hooked = engine::ResetWithWorld([] {
    state.internetAvailable = true;
    state.changed.Clear();
  });
  return state;
}

bool InternetChecker::InternetAvailable() { return State().internetAvailable; }

engine::ListenerId InternetChecker::AddInternetAvailabilityChanged(std::function<void(bool)> listener) {
  return State().changed.Add(std::move(listener));
}

void InternetChecker::RemoveInternetAvailabilityChanged(engine::ListenerId id) { State().changed.Remove(id); }

void InternetChecker::Init() {
  // Both tests are needed: a cycle stopped midway leaves the flag set, and running() then shows
  // that a new one may start.
  if (_isRunning && _cycle.running()) return;
  _cycle = StartCoroutine(CheckConnection());
}

void InternetChecker::Update() { Init(); }

engine::Routine InternetChecker::CheckConnection() {
  _isRunning = true;
  bool success = false;
  platform::Network& network = platform::Device::Current().network();
  if (network.reachable()) {
    const platform::Ping pings[] = {network.StartPing(IP1), network.StartPing(IP2), network.StartPing(IP3)};
    // Real time keeps the limit independent of the game's time scale.
    const double deadline = engine::Time::realtimeSinceStartupAsDouble() + MaxResponseTime;
    co_await engine::NextFrame{};
    while (engine::Time::realtimeSinceStartupAsDouble() <= deadline) {
      // One answer out of three is enough, so a single silent address does not count as being
      // offline.
      if (pings[0].isDone() || pings[1].isDone() || pings[2].isDone()) {
        success = true;
        break;
      }
      co_await engine::WaitForSecondsRealtime(0.05f);
    }
  }
  // Stored before CheckExStatus, which compares this value with the last announced one. An
  // unreachable network arrives here directly with false.
  State().internetAvailable = success;
  CheckExStatus();
  // The pause is part of the cycle and keeps Update from starting another. With the defaults, a
  // cycle without any answer lasts about 3 + 2 = 5 seconds.
  co_await engine::WaitForSecondsRealtime(CheckDelay);
  _isRunning = false;
}

void InternetChecker::CheckExStatus() {
  // The remembered status starts as true, so a successful first check is silent and a failed one
  // is announced.
  if (State().internetAvailable == _exInternetStatus) return;
  _exInternetStatus = State().internetAvailable;
  platform::Device::Current().events().Write("connectivity", "internet_available", {{"value", _exInternetStatus}},
                                             platform::RecordKind::Connectivity);
  State().changed.Invoke(_exInternetStatus);
}

void InternetChecker::Register(engine::TypeBuilder<InternetChecker>& type) {
  type.Field("IP1", &InternetChecker::IP1)
      .Field("IP2", &InternetChecker::IP2)
      .Field("IP3", &InternetChecker::IP3)
      .Field("CheckDelay", &InternetChecker::CheckDelay)
      .Field("MaxResponseTime", &InternetChecker::MaxResponseTime)
      .Method("Init", &InternetChecker::Init);
}

HUSHWING_COMPONENT(InternetChecker) { InternetChecker::Register(type); }

}  // namespace Vantor
