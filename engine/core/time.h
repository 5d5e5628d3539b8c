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

// One frame's share of time, from the real time that passed since the last frame. The real delta
// is clamped to [0, maximumDelta]; the game delta is that times the time scale; fixed steps are
// owed for every whole fixedDelta of game time accumulated, at most ceil(maximumDelta /
// fixedDelta) + 1 a frame, and an accumulator that hits the cap is emptied so a slow machine
// does not fall further behind. A time scale of 0 owes no steps.
struct FrameTiming {
  double unscaledDelta = 0.0;
  double delta = 0.0;
  int fixedSteps = 0;
  double accumulator = 0.0;  // game time owed to later fixed steps
};
FrameTiming AdvanceFrameClock(double realElapsed, double accumulator, float timeScale, float fixedDelta,
                              float maximumDelta);

// Game time as components see it. Inside FixedUpdate, deltaTime is the fixed step and time is
// the fixed time.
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
  // A menu that holds the game (settings) stops game time without touching the time scale, which
  // stays its owner's (a full-screen ad saves and restores it): the two freezes nest either way.
  static bool held();
  static void set_held(bool held);
  // Game time plus the real time spent held: the clock a player's timeline (a script, a scripted
  // stick) runs on, so it goes on while a menu holds the game and waits while an ad freezes it.
  static double timelineTime();
  static float fixedDeltaTime();
  static void set_fixedDeltaTime(float step);
  static float fixedTime();
  static int frameCount();
  static float maximumDeltaTime();
};

}  // namespace engine
