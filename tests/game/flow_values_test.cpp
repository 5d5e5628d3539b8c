// Saturating counters, remote-number parsing and the debug console's log model.
#include <gtest/gtest.h>

#include <climits>

#include "fixture.h"
#include "game/flow/counters.h"
#include "game/flow/debug_console.h"
#include "game/flow/remote_values.h"

namespace hushwing::flow {
namespace {

// The clamp follows the sign of the exact result, which none of the operations may let wrap.
TEST(FlowCounters, SaturateAtTheIntLimits) {
  EXPECT_EQ(SaturatingAdd(INT_MAX - 5, 100000), INT_MAX);
  EXPECT_EQ(SaturatingAdd(INT_MIN, -1), INT_MIN);
  EXPECT_EQ(SaturatingSub(INT_MIN, 1), INT_MIN);
  // Zero is no limit: taking 1 from 0 gives -1, so a counter can go negative.
  EXPECT_EQ(SaturatingSub(0, 1), -1);
  EXPECT_EQ(SaturatingMul(INT_MAX / 2, 5), INT_MAX);
  // INT_MAX / 2 is 1073741823, so the exact product is -3221225469, below INT_MIN, and clamps
  // there.
  EXPECT_EQ(SaturatingMul(-(INT_MAX / 2), 3), INT_MIN);
  EXPECT_EQ(SaturatingMul(20, 3), 60);
}

TEST(FlowRemoteValues, ParseIntAcceptsSignAndBlanksOnly) {
  // A number must fill the whole text apart from blanks at its ends. Out of range means no value
  // rather than a clamped one: 2147483648 is one past INT_MAX and fails, while -2147483648 is
  // exactly INT_MIN and parses.
  struct Case {
    const char* text;
    std::optional<int> value;
  } cases[] = {
      {"16", 16},
      {" -12 ", -12},
      {"+7", 7},
      {"\t30\n", 30},
      {"", std::nullopt},
      {"x", std::nullopt},
      {"1 2", std::nullopt},
      {"12a", std::nullopt},
      {"+-1", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483648", INT_MIN},
      {"1.5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt(c.text), c.value) << '"' << c.text << '"';
}

class FlowRemoteListTest : public testing::WorldTest {};

TEST_F(FlowRemoteListTest, BadPiecesAreSkippedWithOneErrorEach) {
  EXPECT_EQ(ParseIntList("16;x;24"), (std::vector<int>{16, 24}));
  EXPECT_EQ(log->Count(engine::LogType::Error), 1u);
  EXPECT_EQ(ParseIntList("7 ;8"), (std::vector<int>{7, 8}));
  // Duplicates and order are kept.
  EXPECT_EQ(ParseIntList("100;200;250;300;350;400;450;500;500;700;"),
            (std::vector<int>{100, 200, 250, 300, 350, 400, 450, 500, 500, 700}));
  // The log counts across the whole test: one error for "x", none for "7 ", whose blank is
  // allowed, and one here.
  EXPECT_EQ(log->Count(engine::LogType::Error), 2u);  // the empty piece after the trailing ";"
}

TEST_F(FlowRemoteListTest, ABadPieceIsQuotedWithDamagedBytesEscaped) {
  // The leading 5 does not rescue the piece.
  EXPECT_EQ(ParseIntList("3;5\xd0\xff"), (std::vector<int>{3}));
  EXPECT_TRUE(log->Contains("Could not parse \"5\\xd0\\xff\" as an integer"));
}

class FlowDebugConsoleTest : public testing::WorldTest {};

TEST_F(FlowDebugConsoleTest, KeepsTheRecentLinesWhileActive) {
  auto& object = engine::GameObject::Create("Console");
  // Inactive before the component is added, so the console is not yet capturing when "before" is
  // logged.
  object.SetActive(false);
  auto& console = object.AddComponent<DebugConsole>();
  console.maxLines = 2;
  engine::Debug::Log("before");
  object.SetActive(true);
  engine::Debug::Log("<color=red>one</color>");
  engine::Debug::LogWarning("two");
  engine::Debug::LogError("three");
  // Three lines arrived and maxLines is 2, so the oldest, "one", is gone and the rest stay oldest
  // first.
  auto lines = console.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].message, "two");
  EXPECT_EQ(lines[1].type, engine::LogType::Error);
  object.SetActive(false);
  engine::Debug::Log("hidden");
  EXPECT_EQ(console.lines().back().message, "three");  // kept while hidden, not captured
}

}  // namespace
}  // namespace hushwing::flow
