// The frame clock as a pure function: delta clamp, time scale, fixed-step count and its cap.
#include <gtest/gtest.h>

#include "engine/core/time.h"

namespace engine {
namespace {

// One row of the table: the inputs of a single AdvanceFrameClock call and the timing it must
// return. Rows are independent, since time owed from an earlier frame is passed in as
// `accumulator`.
struct ClockCase {
  // Becomes the test's name suffix, so GoogleTest needs it unique and free of spaces or
  // punctuation.
  const char* name;
  double real, accumulator;
  float scale, fixed, maximum;
  double wantDelta;
  int wantSteps;
  double wantAccumulator;
};

class FrameClock : public testing::TestWithParam<ClockCase> {};

TEST_P(FrameClock, AdvancesAsTabled) {
  const ClockCase& c = GetParam();
  const FrameTiming t = AdvanceFrameClock(c.real, c.accumulator, c.scale, c.fixed, c.maximum);
  EXPECT_NEAR(t.delta, c.wantDelta, 1e-6);  // float inputs
  EXPECT_EQ(t.fixedSteps, c.wantSteps);
  EXPECT_NEAR(t.accumulator, c.wantAccumulator, 1e-6);
}

// The maximum limits real time before scaling: 0.3333 s at scale 10 gives a delta of 3.333. That
// owes 166 steps of 0.02, but 18 run and the accumulator ends at zero. Below the cap the remainder
// carries over: 0.015 + 0.01 runs one step and leaves 0.005.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameClock,
    testing::Values(ClockCase{"OneFrameOneStep", 0.02, 0.0, 1.0f, 0.02f, 0.3333f, 0.02, 1, 0.0},
                    ClockCase{"ShortFrameOwesTime", 0.01, 0.0, 1.0f, 0.02f, 0.3333f, 0.01, 0, 0.01},
                    ClockCase{"OwedTimeCompletesAStep", 0.01, 0.015, 1.0f, 0.02f, 0.3333f, 0.01, 1, 0.005},
                    ClockCase{"NegativeElapsedIsZero", -1.0, 0.0, 1.0f, 0.02f, 0.3333f, 0.0, 0, 0.0},
                    ClockCase{"LongStallIsClampedAndCapped", 5.0, 0.0, 1.0f, 0.02f, 0.3333f, 0.3333, 16, 0.0133},
                    ClockCase{"DoubleSpeedDoublesSteps", 0.02, 0.0, 2.0f, 0.02f, 0.3333f, 0.04, 2, 0.0},
                    ClockCase{"PausedTakesNoSteps", 0.02, 0.0, 0.0f, 0.02f, 0.3333f, 0.0, 0, 0.0},
                    ClockCase{"StepCapDropsTheBacklog", 0.3333, 0.0, 10.0f, 0.02f, 0.3333f, 3.333, 18, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
