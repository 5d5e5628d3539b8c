/*
 * Pins the conventions of the math helpers, the seeded random draws and the text formatter. Most
 * checks compare with fixed values at the edges: ties in rounding, angles that wrap, zero vectors,
 * empty and full integer ranges. The random tests seed their generator first, because the expected
 * draws depend on the seed and on how many draws came before.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/mathf.h"
#include "engine/core/object.h"

using namespace engine;

TEST(MathTest, YawFacesSinCos) {
  for (float deg : {0.0f, 30.0f, 90.0f, 180.0f, 270.0f}) {
    glm::vec3 f = Quaternion::Euler(0, deg, 0) * glm::vec3(0, 0, 1);
    float r = glm::radians(deg);
    EXPECT_TRUE(Vector3::Equal(f, glm::vec3(std::sin(r), 0, std::cos(r)))) << deg;
    // Angles are read back in the range from 0 upwards: a yaw of 270 returns as 270, not as -90.
    EXPECT_NEAR(Quaternion::EulerAngles(Quaternion::Euler(0, deg, 0)).y, deg, 1e-3f) << deg;
  }
  glm::vec3 e = Quaternion::EulerAngles(Quaternion::Euler(10, 20, 30));
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.y, 20, 1e-3);
  EXPECT_NEAR(e.z, 30, 1e-3);
  glm::vec3 look = Quaternion::LookRotation(glm::vec3(-1, 0, 0)) * glm::vec3(0, 0, 1);
  EXPECT_TRUE(Vector3::Equal(look, glm::vec3(-1, 0, 0)));
}

TEST(MathTest, RoundingAnglesAndSteps) {
  // Ties go to the even neighbour, so 1.5 and 2.5 both give 2. A value beyond int, such as 3e10,
  // is clamped to the largest int.
  struct {
    float in;
    int out;
  } rounds[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {2.6f, 3}, {3e10f, 2147483647}};
  for (auto r : rounds) EXPECT_EQ(Mathf::RoundToInt(r.in), r.out) << r.in;
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0, 180), 180);
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355);
  // The step of 50 exceeds the 20 degrees left, so the result is the target itself, 10, and not
  // 370 or an overshoot.
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 50), 10);
  EXPECT_TRUE(Vector3::Equal(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0}));
  EXPECT_TRUE(Vector3::Equal(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), {1, 0, 0}));
  EXPECT_FLOAT_EQ(Vector3::Angle({1, 0, 0}, {0, 0, 1}), 90);
  // A zero vector has no direction; the angle is then 0 instead of NaN.
  EXPECT_FLOAT_EQ(Vector3::Angle({0, 0, 0}, {0, 0, 1}), 0);
  EXPECT_TRUE(Vector3::Equal({1, 0, 0}, {1.000001f, 0, 0}));
  EXPECT_FALSE(Vector3::Equal({1, 0, 0}, {1.001f, 0, 0}));
}

TEST(MathTest, RandomRangeBounds) {
  Random::InitState(42);
  bool sawLow = false;
  for (int i = 0; i < 2000; ++i) {
    // The int overload leaves out its upper bound, giving 3, 4 or 5, while the float overload may
    // return its maximum.
    int v = Random::Range(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 6);
    sawLow |= v == 3;
    float f = Random::Range(1.0f, 2.0f);
    ASSERT_GE(f, 1.0f);
    ASSERT_LE(f, 2.0f);
  }
  EXPECT_TRUE(sawLow);
  EXPECT_EQ(Random::Range(5, 5), 5);
  // The width of this range is 2^32 - 1, which does not fit in an int.
  EXPECT_EQ(Random::Range(INT32_MIN, INT32_MAX) < INT32_MAX, true);
}

// A seeded run repeats on every standard library: the draws are worked out in the code, and they
// are the ones the host's libstdc++ distributions gave, so recorded runs keep their values.
TEST(MathTest, SeededDrawsAreTheSameOnEveryStandardLibrary) {
  // Both generators start from one seed and must consume the same number of values per draw. A
  // single extra draw on one side would shift every later comparison.
  std::mt19937 ours(7), theirs(7);
  for (uint32_t range : {1u, 2u, 3u, 7u, 100u, 1000003u, (1u << 24) + 1, 1u << 31, 0xfffffffeu, 0xffffffffu}) {
    for (int i = 0; i < 2000; ++i) {
      const uint32_t value = engine::UniformBelow(ours, range);
      ASSERT_LT(value, range);
#ifdef __GLIBCXX__
      ASSERT_EQ(value, std::uniform_int_distribution<uint64_t>(0, range - 1)(theirs)) << range;
#endif
    }
  }
  engine::Random::InitState(1);
  int draws[6];
  for (int& d : draws) d = engine::Random::Range(0, 100);
  EXPECT_EQ(std::vector<int>(draws, draws + 6), (std::vector<int>{41, 99, 72, 93, 0, 12}));
  engine::Random::InitState(1);
  EXPECT_EQ(engine::Random::Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()), -356387804);
}

TEST(FormatTest, PositionalArgumentsAndValueTexts) {
  EXPECT_EQ(Format("<color=red> {0} </color>", 35), "<color=red> 35 </color>");
  EXPECT_EQ(Format("{1}-{0}-{1}", "a", true), "True-a-True");
  // A placeholder without an argument stays as written, doubled braces become single ones, and the
  // float prints in its shortest form.
  EXPECT_EQ(Format("{0} {5} {{x}}", 0.405f), "0.405 {5} {x}");
}
