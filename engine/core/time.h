// Clocks and the game's view of time.
#pragma once

#include <chrono>

namespace engine {

// Where the world reads real time from. The desktop build uses the wall clock; tests and the
// headless runner use a virtual clock that advances a fixed step per frame.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() const = 0;  // seconds since the clock started
  virtual void BeginFrame() {}
};

class WallClock final : public Clock {
 public:
  double Now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(double frameStep = 1.0 / 60.0) : step_(frameStep) {}
  double Now() const override { return now_; }
  void BeginFrame() override { now_ += step_; }
  void Advance(double seconds) { now_ += seconds; }  // real time passing outside frames
  double step() const { return step_; }
  void set_step(double step) { step_ = step; }

 private:
  double step_;
  double now_ = 0.0;
};

// Game time as components see it. Inside FixedUpdate, deltaTime is the fixed step and time is
// the fixed time, as in the common engines.
class Time {
 public:
  static float time();
  static double timeAsDouble();
  static float deltaTime();
  static float unscaledTime();
  static float unscaledDeltaTime();
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  static float timeScale();
  static void set_timeScale(float scale);  // negative values are clamped to 0
  static float fixedDeltaTime();
  static void set_fixedDeltaTime(float step);
  static float fixedTime();
  static int frameCount();
  static float maximumDeltaTime();
};

}  // namespace engine
