// The command line: what each option sets, and the message every bad argument is refused with.
#include "app/headless/options.h"

#include <gtest/gtest.h>

#include "services/date_time.h"

using namespace hushwing::app;

namespace {

// Argument lists, without the program name, go through ParseCommandLine, and the three possible
// outcomes are told apart by what the returned CommandLine holds. Accepted arguments fill its
// options. A request for help leaves both options and error empty and supplies the help text. A
// refusal leaves options empty, gives the reason in error and still carries the help text.
// ParseWindowSize, which reads one size from text, is also tested by itself.
TEST(CommandLine, OptionsSetTheirFields) {
  CommandLine line = ParseCommandLine({"--headless",
                                       "--frames",
                                       "120",
                                       "--seconds",
                                       "2.5",
                                       "--scene",
                                       "3",
                                       "--seed",
                                       "42",
                                       "--fps",
                                       "30",
                                       "--data-dir",
                                       "d",
                                       "--content",
                                       "c",
                                       "--log-file",
                                       "l",
                                       "--profile",
                                       "p",
                                       "--events-out",
                                       "e",
                                       "--script",
                                       "s",
                                       "--start-time",
                                       "2024-02-29T23:59:59",
                                       "--report",
                                       "economy"});
  // Stops before the dereference below and prints the parser's reason if the line was refused.
  ASSERT_TRUE(line.options) << line.error;
  const Options& o = *line.options;
  EXPECT_TRUE(o.headless);
  EXPECT_FALSE(o.check);
  EXPECT_EQ(o.frames, 120);
  EXPECT_EQ(o.seconds, 2.5);
  EXPECT_EQ(o.scene, 3);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.fps, 30.0);
  // Every text option was given its own letter, so the joined string shows in one comparison that
  // each value reached its own field; two swapped fields would swap two letters.
  EXPECT_EQ(o.dataDir + o.contentDir + o.logFile + o.profile + o.eventsOut + o.script, "dclpes");
  // 29 February is accepted because 2024 is a leap year; the same day in 2025 is among the refused
  // arguments further down.
  EXPECT_EQ(o.startTime, Vantor::FromCivil({2024, 2, 29, 23, 59, 59}));
  EXPECT_EQ(o.report, "economy");
}

TEST(CommandLine, WindowOptionsSetTheirFields) {
  CommandLine line = ParseCommandLine({"--screenshot", "shot.png", "--window", "360x640", "--virtual-clock"});
  ASSERT_TRUE(line.options) << line.error;
  EXPECT_EQ(line.options->screenshot, "shot.png");
  // Both sides are packed into one number: 360 * 10000 + 640 = 3600640. Heights stay at or below
  // 8192, so they cannot spill into the width's digits, and swapped sides would give 6400360.
  EXPECT_EQ(line.options->windowWidth * 10000 + line.options->windowHeight, 3600640);
  EXPECT_TRUE(line.options->virtualClock);
}

TEST(CommandLine, SceneTakesABuildIndexOrAScenePath) {
  CommandLine line = ParseCommandLine({"--scene", "scenes/test_level.json"});
  ASSERT_TRUE(line.options) << line.error;
  EXPECT_EQ(line.options->scenePath, "scenes/test_level.json");
  // An index and a path exclude each other: giving a path leaves the index unset.
  EXPECT_FALSE(line.options->scene);
}

TEST(CommandLine, DefaultsWithoutArguments) {
  CommandLine line = ParseCommandLine({});
  ASSERT_TRUE(line.options);
  EXPECT_FALSE(line.options->headless);
  // Limits that were not given must read as unset, whereas seed and fps below have working
  // defaults.
  EXPECT_FALSE(line.options->frames);
  EXPECT_FALSE(line.options->seconds);
  EXPECT_EQ(line.options->seed, 1u);
  EXPECT_EQ(line.options->fps, 60.0);
}

TEST(CommandLine, CheckTakesAnOptionalFolder) {
  CommandLine bare = ParseCommandLine({"--check"});
  ASSERT_TRUE(bare.options);
  EXPECT_TRUE(bare.options->check);
  // An empty folder name marks a bare --check, so callers must test the check flag and not the
  // folder.
  EXPECT_EQ(bare.options->checkDir, "");
  // The argument after --check is taken as its folder, and parsing then goes on: --headless still
  // counts as an option of its own.
  CommandLine folder = ParseCommandLine({"--check", "content", "--headless"});
  ASSERT_TRUE(folder.options) << folder.error;
  EXPECT_TRUE(folder.options->check && folder.options->headless);
  EXPECT_EQ(folder.options->checkDir, "content");
}

TEST(CommandLine, HelpAsksForTheUsageText) {
  for (const char* flag : {"--help", "-h"}) {
    CommandLine line = ParseCommandLine({flag});
    EXPECT_FALSE(line.options);
    // The empty error is what separates a request for help from a refusal, since options is unset
    // in both.
    EXPECT_EQ(line.error, "");
    for (const char* option :
         {"--headless", "--frames", "--seconds", "--scene", "--data-dir", "--content", "--log-file", "--seed", "--fps",
          "--profile", "--events-out", "--script", "--screenshot", "--window", "--check", "--start-time", "--report"})
      EXPECT_NE(line.help.find(option), std::string::npos) << option;
  }
}

// An argument starting with two dashes is not taken as a value, so "--script --seed 3" lacks one.
// A single dash does not have that effect: in "--frames -1" the "-1" is read as the value and then
// refused for what it says. The clash with --headless is found in either order, so it cannot
// depend on which option was read first.
TEST(CommandLine, BadArgumentsAreRefusedWithTheirReason) {
  const struct {
    // Numbers must use up their whole text, so "12x" fails instead of giving 12. "nan" is refused
    // although common number parsers accept it, and 99999999999 does not fit in 32 bits.
    std::vector<std::string> args;
    // The whole message is compared, so rewording one in the parser means changing it here too.
    // The date rows cover a day missing from the calendar, a space in place of the T, hour 24, and
    // "+1", which has the right width for a month but is not two digits.
    std::string error;
  } cases[] = {
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "--headless"}, "--frames needs a value"},
      {{"--data-dir"}, "--data-dir needs a value"},
      {{"--data-dir", ""}, "--data-dir needs a value, not an empty text"},
      {{"--content", ""}, "--content needs a value, not an empty text"},
      {{"--script", "--seed", "3"}, "--script needs a value"},
      {{"--frames", "ten"}, "--frames wants a whole number of frames, not 'ten'"},
      {{"--frames", "-1"}, "--frames wants a whole number of frames, not '-1'"},
      {{"--frames", "12x"}, "--frames wants a whole number of frames, not '12x'"},
      {{"--seconds", "nan"}, "--seconds wants a number of seconds, not 'nan'"},
      {{"--seconds", "-0.5"}, "--seconds wants a number of seconds, not '-0.5'"},
      {{"--seconds", "1e8"}, "--seconds wants a number of seconds, not '1e8'"},
      {{"--window", "10x10"},
       "--window wants WIDTHxHEIGHT in pixels, each from 160 to 8192 (for example 450x800), not '10x10'"},
      {{"--fps", "0"}, "--fps wants a whole number from 1 to 1000, not '0'"},
      {{"--fps", "1001"}, "--fps wants a whole number from 1 to 1000, not '1001'"},
      {{"--scene", "-2"}, "--scene wants a build index or a scene path, not '-2'"},
      {{"--scene", "level"}, "--scene wants a build index or a scene path, not 'level'"},
      {{"--seed", "-5"}, "--seed wants a non-negative whole number, not '-5'"},
      {{"--seed", "99999999999"}, "--seed wants a non-negative whole number, not '99999999999'"},
      {{"--report", "coins"}, "--report wants budgets or economy, not 'coins'"},
      {{"--bogus"}, "unknown argument '--bogus'"},
      {{"--headless", "stray"}, "unknown argument 'stray'"},
      {{"--screenshot", "shot.png", "--headless"}, "--screenshot needs a window; it cannot apply with --headless"},
      {{"--headless", "--window", "360x640"}, "--window needs a window; it cannot apply with --headless"},
      {{"--start-time", "2025-02-29T00:00:00"},
       "--start-time wants a UTC date and time such as 2025-01-31T09:00:00, not '2025-02-29T00:00:00'"},
      {{"--start-time", "2025-01-31 09:00:00"},
       "--start-time wants a UTC date and time such as 2025-01-31T09:00:00, not '2025-01-31 09:00:00'"},
      {{"--start-time", "2025-01-31T24:00:00"},
       "--start-time wants a UTC date and time such as 2025-01-31T09:00:00, not '2025-01-31T24:00:00'"},
      {{"--start-time", "2025-+1-31T09:00:00"},
       "--start-time wants a UTC date and time such as 2025-01-31T09:00:00, not '2025-+1-31T09:00:00'"},
  };
  for (const auto& c : cases) {
    CommandLine line = ParseCommandLine(c.args);
    EXPECT_FALSE(line.options) << c.error;
    EXPECT_EQ(line.error, c.error);
    // A refusal must still bring the help text.
    EXPECT_NE(line.help, "") << c.error;
  }
}

TEST(CommandLine, WindowSizeTakesWidthByHeightWithinLimits) {
  struct Case {
    const char* text;
    bool ok;
    // Refused rows leave these out; the checks then expect the starting values instead.
    int w = 0, h = 0;
  };
  // A row is refused for one side out of range, a missing side, a sign, a third part, inner spaces
  // or a number too large for an int.
  for (const Case& c :
       {Case{"450x800", true, 450, 800}, Case{"160x8192", true, 160, 8192}, Case{"159x800", false},
        Case{"450x8193", false}, Case{"450", false}, Case{"x800", false}, Case{"450x", false}, Case{"-450x800", false},
        Case{"450x800x2", false}, Case{"450 x 800", false}, Case{"99999999999x800", false}}) {
    SCOPED_TRACE(c.text);
    // Both start at a value outside the accepted range, which exposes a parser that stores the
    // width before it has checked the height, as "450x8193" would.
    int w = 7, h = 7;
    EXPECT_EQ(ParseWindowSize(c.text, w, h), c.ok);
    EXPECT_EQ(w, c.ok ? c.w : 7);  // a refused size leaves the old one
    EXPECT_EQ(h, c.ok ? c.h : 7);
  }
}

}  // namespace
