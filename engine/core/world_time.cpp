// Time: the clock values of the current frame, read from the world.
#include "engine/core/world.h"
#include "engine/core/world_impl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"

namespace engine {

FrameTiming AdvanceFrameClock(double realElapsed, double accumulator, float timeScale, float fixedDelta,
                              float maximumDelta) {
  FrameTiming t;
  // The clamp comes before scaling, so maximumDelta limits real time, and a clock that steps
  // backwards gives 0.
  t.unscaledDelta = std::clamp(realElapsed, 0.0, double(maximumDelta));
  t.delta = t.unscaledDelta * timeScale;
  t.accumulator = accumulator + t.delta;
  // For a maximum of 0.1 and a step of 0.03 this is ceil(3.33) + 1 = 5.
  const int maxSteps = int(std::ceil(maximumDelta / fixedDelta)) + 1;
  // The small slack lets a step run when rounding leaves the accumulator a hair short of it.
  while (t.accumulator >= double(fixedDelta) - 1e-9 && t.fixedSteps < maxSteps) {
    t.accumulator -= fixedDelta;
    ++t.fixedSteps;
  }
  // At the cap the backlog is dropped, so slow steps cannot pile more work onto later frames.
  if (t.fixedSteps == maxSteps) t.accumulator = 0.0;
  return t;
}

float Time::time() { return float(timeAsDouble()); }
double Time::timeAsDouble() {
  auto& i = World::Get().impl();
  // Code running inside a fixed step sees the fixed clock; deltaTime() switches in the same way.
  return i.inFixedStep ? i.fixedTime : i.time;
}
float Time::deltaTime() {
  auto& i = World::Get().impl();
  return i.inFixedStep ? i.fixedDeltaTime : float(i.deltaTime);
}
float Time::unscaledTime() { return float(World::Get().impl().unscaledTime); }
float Time::unscaledDeltaTime() { return float(World::Get().impl().unscaledDeltaTime); }
float Time::realtimeSinceStartup() { return float(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() { return World::Get().clock().Now(); }
float Time::timeScale() { return World::Get().impl().timeScale; }
void Time::set_timeScale(float scale) {
  // A negative scale becomes 0, and a NaN or infinite one falls back to 1.
  World::Get().impl().timeScale = std::isfinite(scale) ? std::max(0.0f, scale) : 1.0f;
}
bool Time::held() { return World::Get().impl().held; }
void Time::set_held(bool held) { World::Get().impl().held = held; }
double Time::timelineTime() {
  const auto& i = World::Get().impl();
  // Reads the frame clock even inside a fixed step, unlike timeAsDouble().
  return i.time + i.heldTime;
}
float Time::fixedDeltaTime() { return World::Get().impl().fixedDeltaTime; }
void Time::set_fixedDeltaTime(float step) {
  // A step that is too small or not finite is ignored and the previous one stays.
  if (step > 0.0001f && std::isfinite(step)) World::Get().impl().fixedDeltaTime = step;
}
float Time::fixedTime() { return float(World::Get().impl().fixedTime); }
int Time::frameCount() { return World::Get().impl().frameCount; }
float Time::maximumDeltaTime() { return World::Get().impl().maximumDeltaTime; }

}  // namespace engine
