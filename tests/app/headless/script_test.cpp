// Scripted runs: the timeline format, and a run that fails where a step finds nothing to act on
// or a check does not hold.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/headless/script.h"
#include "engine/ui/ui.h"
#include "fixture.h"
#include "platform/device.h"

using namespace engine;
using namespace hushwing::app;

namespace {

// Parses script text into timed steps, reads script files from disk, and plays scripts against a
// small stage. A run goes through ParseScript, InstallScript, some frames of the world and
// FinishScript, in that order; ScriptFailure is then empty or names the line that failed. A
// relaunch splits this path: TakeRelaunch hands over the remaining steps, and InstallRelaunched
// starts them in a fresh world. The run tests share one stage and one click counter, so what a
// script did is judged both by its own checks and from outside.
TEST(ScriptFormat, ReadsEveryStepInTimeOrder) {
  Script s;
  std::string error;
  ASSERT_TRUE(
      ParseScript("# a comment\n"
                  "start scene level_03\n"
                  "press Panel/Go at 2 s\n"
                  "stick 0.5 -1 at 1 s\n"
                  "expect pref NumberOfLevel 3 at 2 s\n"
                  "expect saved NewLevelId 2 at 2 s\n"
                  "expect inactive Hud/PlantButton at 2 s\n"
                  "quit at 3 s\n",
                  "s.txt", s, error))
      << error;
  EXPECT_EQ(s.startSceneName, "level_03");
  // Eight lines give six steps: the comment adds none, and the start line is kept apart in the
  // script's start fields.
  ASSERT_EQ(s.steps.size(), 6u);
  // The stick line is written after the press but is due at 1 s, so it sorts ahead of it.
  EXPECT_EQ(s.steps[0].kind, ScriptStep::Kind::Stick);
  EXPECT_EQ(s.steps[1].kind, ScriptStep::Kind::Press);  // same time: file order kept
  EXPECT_EQ(s.steps[2].kind, ScriptStep::Kind::ExpectPref);
  EXPECT_EQ(s.steps[2].path, "NumberOfLevel");
  EXPECT_EQ(s.steps[2].value, 3);
  EXPECT_EQ(s.steps[2].line, 5);
  EXPECT_EQ(s.steps[3].kind, ScriptStep::Kind::ExpectSaved);
  EXPECT_EQ(s.steps[4].kind, ScriptStep::Kind::ExpectInactive);
}

TEST(ScriptFormat, BadLinesNameTheFileAndLine) {
  const std::vector<std::string> bad = {
      "press Panel/Go",    // no time
      "stick 2 0 at 1 s",  // out of range
      "scene -1 at 1 s",   // not a build index
      "expect pref NumberOfLevel x at 1 s",
      "expect visible Hud at 1 s",  // unknown check
      "start scene",                // no build index
      "jump at 1 s",
      "network off at 1 s",
      "pings maybe at 1 s",
      "fetch Success Throttled at 1 s",  // a reason belongs to a failure
      "fetch Failure Busy at 1 s",
      "fill rewarded 1.5 at 1 s",
      "fill video 0.5 at 1 s",
      "cheat level at 1 s",
      "cheat money at 1 s",
  };
  for (const std::string& text : bad) {
    Script s;
    std::string error;
    // Each bad text goes second, after a comment, so the expected prefix holds only if skipped
    // lines are counted too.
    EXPECT_FALSE(ParseScript("# first\n" + text + "\n", "bad.txt", s, error)) << text;
    EXPECT_TRUE(error.starts_with("bad.txt:2: ")) << text << " -> " << error;
  }
  Script s;
  std::string error;
  EXPECT_FALSE(ParseScript("start scene 1\nstart scene 2\n", "two.txt", s, error));
  EXPECT_EQ(error, "two.txt:2: a script has one start line");
  // A start by path uses up the one start line just as a start by index does.
  EXPECT_FALSE(ParseScript("start scene scenes/demo.json\nstart scene 2\n", "two.txt", s, error));
}

TEST(ScriptFormat, AnUnknownStepIsQuotedWithDamagedBytesEscaped) {
  Script s;
  std::string error;
  // The bytes ff and fe cannot occur in UTF-8, so the message has to spell them out as backslash
  // escapes to stay readable text.
  EXPECT_FALSE(ParseScript("jump\xff\xfe at 1 s\n", "bad.txt", s, error));
  EXPECT_TRUE(error.starts_with("bad.txt:1: unknown step 'jump\\xff\\xfe at 1 s';")) << error;
}

TEST(ScriptFormat, StartsInASceneFileByPath) {
  Script s;
  std::string error;
  ASSERT_TRUE(ParseScript("start scene scenes/test_level.json\n", "s.txt", s, error)) << error;
  // The word after "start scene" may be a name, a build index or a path; a path fills only its own
  // field and leaves startScene unset.
  EXPECT_EQ(s.startScenePath, "scenes/test_level.json");
  EXPECT_FALSE(s.startScene);
}

TEST(ScriptFormat, DeviceStepsCarryOnlyTheirChange) {
  Script s;
  std::string error;
  ASSERT_TRUE(
      ParseScript("network none at 1 s\n"
                  "fetch Failure Throttled at 2 s\n"
                  "fill banner 0.25 at 3 s\n"
                  "pings unanswered at 4 s\n"
                  "cheat level 3 at 5 s\n",
                  "s.txt", s, error))
      << error;
  ASSERT_EQ(s.steps.size(), 5u);
  // Comparing whole descriptions also catches a setting carried by mistake, which would show up as
  // extra words.
  const std::vector<std::string> described = {
      platform::DescribeChange(s.steps[0].change), platform::DescribeChange(s.steps[1].change),
      platform::DescribeChange(s.steps[2].change), platform::DescribeChange(s.steps[3].change)};
  EXPECT_EQ(described, (std::vector<std::string>{"network none", "fetch Failure, fetch failure reason Throttled",
                                                 "banner fill 0.25", "pings unanswered"}));
  // A cheat is not a device change: its level travels in value.
  EXPECT_EQ(s.steps[4].kind, ScriptStep::Kind::Cheat);
  EXPECT_EQ(s.steps[4].value, 3);
}

// A script file is read as the other files are: what is not a small regular file is refused at
// once, without blocking or reading without end.
TEST(ScriptFile, WhatIsNotASmallRegularFileIsRefusedClearly) {
  // mkdtemp writes the directory's unique name over the X's, so the pattern must be a writable
  // array and not a pointer to a literal.
  char pattern[] = "/tmp/hushwing-script-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  // Opening a fifo for plain reading blocks until a writer comes, and none does here, so a loader
  // that opened it that way would hang the test.
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir + "/folder");
  {
    // The inner scope closes the stream, so the whole file is on disk before LoadScript looks at
    // it.
    std::ofstream lines(dir + "/lines.txt");
    const std::string block(1 << 20, '\n');
    for (int i = 0; i < 10; ++i) lines << block;  // ten million lines, near enough
  }
  // /dev/zero never ends, so it has to be refused by its type; lines.txt is a regular file of 10 x
  // 1048576 bytes, ten times the limit, and is refused by its size.
  const struct {
    std::string path, error;
  } cases[] = {
      {dir + "/folder", "it is not a regular file"}, {dir + "/fifo", "it is not a regular file"},
      {"/dev/zero", "it is not a regular file"},     {dir + "/lines.txt", "it is larger than 1048576 bytes"},
      {dir + "/absent.txt", "it does not exist"},
  };
  for (const auto& c : cases) {
    Script script;
    std::string error;
    EXPECT_FALSE(LoadScript(c.path, script, error)) << c.path;
    EXPECT_EQ(error, "cannot read script '" + c.path + "': " + c.error);
  }
  std::filesystem::remove_all(dir);
}

class ScriptRunTest : public hushwing::testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    BuildStage();
    PlayerPrefs::SetInt("NumberOfLevel", 3);
  }
  // Kept apart from SetUp because a test that resets the world has to build the stage again. Go
  // can be clicked, while Hidden exists but is switched off, which scripts must tell from an
  // object that is absent.
  void BuildStage() {
    world().CreateScene("Stage");
    GameObject& panel = world().CreateGameObject("Panel");
    GameObject& go = world().CreateGameObject("Go", &panel.transform());
    go.AddComponent<Button>().onClick.AddListener([this] { ++clicks; });
    GameObject& hidden = world().CreateGameObject("Hidden", &panel.transform());
    hidden.SetActive(false);
  }
  // Plays a whole script in the current world. FinishScript must follow the frames, as only then
  // is it known which checks were never reached. A parse error ends this helper alone, and the
  // calling test carries on.
  void Run(const std::string& text, double seconds = 2.0) {
    Script s;
    std::string error;
    ASSERT_TRUE(ParseScript(text, "run.txt", s, error)) << error;
    InstallScript(std::move(s));
    world().RunSeconds(seconds);
    FinishScript();
  }
  int clicks = 0;
};

TEST_F(ScriptRunTest, ChecksThatHoldLeaveTheRunClean) {
  Run("press Panel/Go at 0.5 s\n"
      "expect active Panel/Go at 1 s\n"
      "expect inactive Panel/Hidden at 1 s\n"
      "expect pref NumberOfLevel 3 at 1 s\n");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ScriptFailure(), "");
}

// A greedy loop tries buttons a design may have taken away: a try press clicks what a player could,
// and skips what is missing, switched off or covered without failing the run.
TEST_F(ScriptRunTest, ATryPressClicksWhatIsThereAndSkipsTheRest) {
  Run("try press Panel/Go at 0.5 s\n"
      "try press Panel/Hidden at 0.6 s\n"
      "try press Panel/Gone at 0.7 s\n"
      "try press Panel/Go at 0.8 s\n");
  // The presses at 0.5 s and 0.8 s land; the two between them aim at a switched-off and a missing
  // object and are skipped.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(ScriptFailure(), "");
  EXPECT_EQ(log->Count(engine::LogType::Error), 0u);
  Script s;
  std::string error;
  // "try" is only a prefix to press, and the press still needs its path.
  EXPECT_FALSE(ParseScript("try Panel/Go at 1 s\n", "t.txt", s, error));
  EXPECT_FALSE(ParseScript("try press at 1 s\n", "t.txt", s, error));
}

TEST_F(ScriptRunTest, DeviceStepsAndCheatsActAtTheirTimes) {
  Script s;
  std::string error;
  ASSERT_TRUE(
      ParseScript("network none at 0.5 s\n"
                  "fetch Never at 0.5 s\n"
                  "cheat coins at 1 s\n"
                  "expect pref NumberOfCoins 100000 at 1.5 s\n",
                  "run.txt", s, error))
      << error;
  InstallScript(std::move(s));
  platform::Device& device = platform::Device::Current();
  // Stops short of the first steps at 0.5 s to show that installing a script changes nothing by
  // itself. The next stretch runs to 1.9 s, past the last check.
  world().RunSeconds(0.4);
  EXPECT_TRUE(device.network().reachable());
  world().RunSeconds(1.5);
  EXPECT_EQ(device.network().reachability(), platform::Reachability::NotReachable);
  EXPECT_EQ(device.remoteConfig().fetchOutcome(), platform::FetchOutcome::Never);
  FinishScript();
  // The coins are checked by the script's own expect step, so an empty failure is what proves the
  // cheat worked.
  EXPECT_EQ(ScriptFailure(), "");
}

TEST_F(ScriptRunTest, AFailedStepFailsTheRunWithItsLine) {
  struct Case {
    std::string script;
    std::string failure;
  };
  // Blank lines count towards the reported line. An object that is missing fails "expect inactive"
  // too, so a mistyped path cannot pass as a hidden object. The entry for scene 7 stops at "found"
  // because only the start of each message is compared.
  const std::vector<Case> cases = {
      {"press Panel/Gone at 0.5 s\n", "script line 1: no clickable button at 'Panel/Gone'"},
      {"\npress Panel/Hidden at 0.5 s\n", "script line 2: no clickable button at 'Panel/Hidden'"},
      {"expect active Panel/Hidden at 0.5 s\n", "script line 1: 'Panel/Hidden' is not active"},
      {"expect inactive Panel/Nowhere at 0.5 s\n", "script line 1: no object at 'Panel/Nowhere'"},
      {"expect pref NumberOfLevel 4 at 0.5 s\n", "script line 1: expected NumberOfLevel = 4, found 3"},
      {"expect scene 7 at 0.5 s\n", "script line 1: expected scene 7, found"},
      {"expect scene flow_nowhere at 0.5 s\n", "script line 1: no scene 'flow_nowhere' in the build list"},
      {"expect active Panel/Go at 30 s\n", "script line 1: the run ended before this check"},
      {"scene 99999 at 0.5 s\n", "script line 1: no scene 99999 in the build list, which has 0"},
      {"\n\ncheat level 99999 at 0.5 s\n", "script line 3: no scene 99999 in the build list, which has 0"},
  };
  // The cases run one after another in the same world, so each failure must replace the one before
  // it.
  for (const Case& c : cases) {
    Run(c.script);
    EXPECT_TRUE(ScriptFailure().starts_with(c.failure)) << c.script << " -> " << ScriptFailure();
    EXPECT_GE(log->Count(LogType::Error), 1u);
  }
}

// A press is a tap at the button's centre: a prompt on a canvas in front takes it, as it would a
// player's, and the press fails naming what covers the button.
TEST_F(ScriptRunTest, APressUnderAPromptFailsLikeATap) {
  GameObject& menu = world().CreateGameObject("Menu");
  menu.AddComponent<Canvas>();
  GameObject& play = world().CreateGameObject("Play", &menu.transform());
  play.AddComponent<RectTransform>().size = {300.0f, 120.0f};
  play.AddComponent<Image>();
  play.AddComponent<Button>().onClick.AddListener([this] { ++clicks; });
  GameObject& overlay = world().CreateGameObject("Overlay");
  Canvas& front = overlay.AddComponent<Canvas>();
  // Puts this canvas in front of the menu's, whose order is left at its default.
  front.sortingOrder = 50;
  GameObject& prompt = world().CreateGameObject("Prompt", &overlay.transform());
  prompt.AddComponent<Image>();  // fills the screen and takes the pointer

  Run("press Menu/Play at 0.5 s\n");
  EXPECT_TRUE(ScriptFailure().starts_with("script line 1: the button at 'Menu/Play' is covered by 'Prompt'"))
      << ScriptFailure();
  EXPECT_EQ(clicks, 0);
  // Only the canvas is disabled; the Prompt object stays active, yet it no longer takes the tap.
  // The second run also shows that a new script starts without the old failure.
  front.set_enabled(false);  // the prompt closed
  Run("press Menu/Play at 0.5 s\n");
  EXPECT_EQ(ScriptFailure(), "");
  EXPECT_EQ(clicks, 1);
}

// A relaunch holds the steps after it for the next launch, whose clock starts again at zero.
TEST_F(ScriptRunTest, ARelaunchHandsTheRestToTheNextLaunch) {
  Script s;
  std::string error;
  ASSERT_TRUE(ParseScript("relaunch at 0.5 s\npress Panel/Go at 0.7 s\nexpect pref NumberOfLevel 3 at 0.8 s\n",
                          "run.txt", s, error))
      << error;
  InstallScript(std::move(s));
  world().RunSeconds(1.5);
  // The world ran to 1.5 s, well past the press at 0.7 s, so no click means the relaunch really
  // held it back.
  EXPECT_EQ(clicks, 0);
  Script rest;
  ASSERT_TRUE(TakeRelaunch(rest));
  Script again;
  // The remaining steps are handed over once; a second call finds nothing.
  EXPECT_FALSE(TakeRelaunch(again));

  // The reset drops the stage, so it is rebuilt before the steps go in. The click count belongs to
  // the fixture and the saved number to the prefs, and both carry over.
  World::Reset(std::make_unique<VirtualClock>(1.0 / 60.0));
  BuildStage();
  InstallRelaunched(std::move(rest));
  // Times are shifted by the relaunch at 0.5 s: the press at 0.7 s falls due at 0.2 s and the
  // check at 0.8 s at 0.3 s. Nothing has happened by 0.1 s, and both are done by 0.4 s.
  world().RunSeconds(0.1);
  EXPECT_EQ(clicks, 0);
  world().RunSeconds(0.3);
  EXPECT_EQ(clicks, 1);
  FinishScript();
  EXPECT_EQ(ScriptFailure(), "");
}

}  // namespace
