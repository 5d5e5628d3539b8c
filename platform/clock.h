// Time for the stand-ins: one injectable source of real seconds, and delivery of completions on the
// main thread once that source has reached their due time.
#pragma once

#include <functional>
#include <memory>

namespace platform {

// Seconds of real time, from any fixed origin. Tests and the headless runner pass the engine's
// virtual real-time clock, so simulated latencies cost no wall time and every run repeats.
using Clock = std::function<double()>;

// Steady wall-clock seconds since the first call.
Clock RealClock();

// Runs `action` on the main thread during the first MainThreadQueue::Drain() at which now() has
// reached `due` (never during this call, even when already due). Dropped, uncalled, once `owner`
// is gone, so a stand-in that is torn down never calls back into freed state.
void DeliverOnMainThread(const Clock& now, double due, std::weak_ptr<void> owner, std::function<void()> action);

}  // namespace platform
