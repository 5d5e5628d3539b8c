/*
 * Holds the engine's own number writer and reader against the standard library's to_chars and
 * from_chars. Fixed tables cover the layout and the error cases, and a long run over random bit
 * patterns covers the rest. Text written by FloatText is fed back to FromChars, so the two are
 * also checked against each other.
 */
#include "engine/core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "engine/core/format.h"

namespace {

// to_chars writes no terminator, so the string is built from the start and the returned end. The
// longest shortest-form double takes 24 characters, well inside the buffer.
std::string Std(double v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
// A separate overload is needed: widened to double, 0.2f would print as 0.20000000298023224.
std::string Std(float v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

TEST(NumberText, WritesTheShortestRoundTripInTheStandardLayout) {
  // The shorter of the fixed and exponent forms wins, and a tie goes to fixed. 100000 has six
  // characters against five for 1e+05, so the exponent is used; 0.001 and 1e-03 both have five, so
  // 0.001 stays.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},        {1e5, "1e+05"},           {0.0001, "1e-04"},  {0.001, "0.001"},
      {1234.5, "1234.5"},  {100, "100"},             {-0.0, "-0"},       {5e-324, "5e-324"},
      {1.5e-7, "1.5e-07"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
      {123456789012345680.0, "123456789012345680"}, {-2.5, "-2.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::FloatText(c.value), c.text) << c.text;
  EXPECT_EQ(engine::ToString(0.2f), "0.2");
  EXPECT_EQ(engine::ToString(-316676276224.0f), "-316676276224");  // exact digits, not zero padding
  EXPECT_EQ(engine::FloatText(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(engine::FloatText(-std::numeric_limits<float>::infinity()), "-inf");
  EXPECT_EQ(engine::FloatText(std::nan("")), "nan");
}

// The host's standard library has the floating-point to_chars: every bit pattern, at random,
// is written as it writes it and read back to the same value.
TEST(NumberText, MatchesTheStandardLibraryOnRandomBits) {
  std::mt19937_64 random(19);
  for (int i = 0; i < 200000; ++i) {
    // One draw serves both types: all 64 bits form the double and the low 32 form the float.
    const uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    float f;
    const auto low = uint32_t(bits);
    std::memcpy(&f, &low, sizeof f);
    const std::string dt = engine::FloatText(d), ft = engine::FloatText(f);
    ASSERT_EQ(dt, Std(d));
    ASSERT_EQ(ft, Std(f));
    // NaN never equals itself, so the comparison after reading back would fail. Infinities do go
    // through it.
    if (std::isnan(d) || std::isnan(f)) continue;
    double dBack = 0;
    float fBack = 0;
    ASSERT_EQ(engine::FromChars(dt.data(), dt.data() + dt.size(), dBack).ec, std::errc()) << dt;
    ASSERT_EQ(engine::FromChars(ft.data(), ft.data() + ft.size(), fBack).ec, std::errc()) << ft;
    ASSERT_EQ(dBack, d) << dt;
    ASSERT_EQ(fBack, f) << ft;
  }
}

TEST(NumberText, ReadsStrictlyAsTheStandardLibraryDoes) {
  // "used" is the number of characters consumed. An out-of-range number is still consumed whole,
  // as with the five of 1e400, and a zero mantissa is in range whatever its exponent.
  const struct {
    const char* text;
    std::errc error;
    size_t used;
  } cases[] = {
      {"2.5", std::errc(), 3},
      {"-1e3", std::errc(), 4},
      {"1e+2x", std::errc(), 4},
      {"+1", std::errc::invalid_argument, 0},
      {" 1", std::errc::invalid_argument, 0},
      {"", std::errc::invalid_argument, 0},
      {"e5", std::errc::invalid_argument, 0},
      {"0x10", std::errc(), 1},  // hexadecimal is not read: "0", then an 'x'
      {"1e400", std::errc::result_out_of_range, 5},
      {"1e-400", std::errc::result_out_of_range, 6},
      {"0e-400", std::errc(), 6},
      {"inf", std::errc(), 3},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    // 7 is a marker that no case parses to, so it shows whether a failed read touched the output.
    double value = 7, expected = 7;
    const auto ours = engine::FromChars(text.data(), text.data() + text.size(), value);
    const auto theirs = std::from_chars(text.data(), text.data() + text.size(), expected);
    EXPECT_EQ(ours.ec, c.error) << text;
    EXPECT_EQ(ours.ec, theirs.ec) << text;
    if (c.error != std::errc::invalid_argument) {
      EXPECT_EQ(size_t(ours.ptr - text.data()), c.used) << text;
    }
    EXPECT_EQ(value, c.error == std::errc() ? expected : 7.0) << text << ": an error leaves the value alone";
  }
  float f = 1;
  // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the limit must be that of
  // the target type.
  const std::string big = "1e39";
  EXPECT_EQ(engine::FromChars(big.data(), big.data() + big.size(), f).ec, std::errc::result_out_of_range);
  EXPECT_EQ(f, 1);
}

}  // namespace
