// HUD effects, the reminder notification, and the debug console and cheats.
#include "engine/media/audio.h"
#include "engine/media/haptics.h"
#include "flow_fixture.h"
#include "game/flow/coins.h"
#include "game/flow/debug_cheats.h"
#include "game/flow/hud_effects.h"
#include "game/flow/reminder.h"
#include "platform/local_notifications.h"

namespace hushwing::flow {
namespace {

using flow_test::FlowTest;
using flow_test::ScriptedRemoteConfig;

// Runs HUD and debug components in simulated time: each test builds them in code, advances the
// world by frames or seconds, and reads back images, texts, active flags, notifications,
// preferences or events. Timed effects are sampled a little before and after the moment they are
// due, not exactly on it. Where a component reads its fields as it comes alive, its object stays
// inactive until they are set.
class HudTest : public FlowTest {};

// A duration of 5 shows 5/5, 4/5 and so on down to 1/5. The bar then stays at 0.2 although
// remainingDuration has reached 0; just a Begin without a duration empties it.
TEST_F(HudTest, TimerBarStepsDownOncePerSecond) {
  auto& timer = Make("Timer").AddComponent<Timers>();
  timer.uiFillImage = &Make("Bar").AddComponent<engine::Image>();
  std::vector<float> shown;
  timer.SetDuration(5).Begin();
  world().RunSeconds(0.5);  // sample between the steps
  for (int second = 0; second < 7; ++second) {
    shown.push_back(timer.uiFillImage->fillAmount());
    world().RunSeconds(1.0);
  }
  const std::vector<float> expected = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.2f, 0.2f};
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(shown[i], expected[i]) << "second " << i;
  EXPECT_EQ(timer.remainingDuration, 0);

  timer.ReseetTime();
  timer.Begin();  // no positive duration: ends at once
  EXPECT_FLOAT_EQ(timer.uiFillImage->fillAmount(), 0.0f);
}

// The first holder outlives the change to scene 2, and the one made there is gone within a frame.
TEST_F(HudTest, OnlyTheFirstSoundHolderSurvives) {
  auto& first = Make("Music").AddComponent<soundscene>();
  world().OpenScene(2);
  Make("Music2").AddComponent<soundscene>();
  world().Frame();
  EXPECT_EQ(soundscene::Instance(), &first);
  EXPECT_EQ(world().FindGameObject("Music2"), nullptr);
  EXPECT_NE(world().FindGameObject("Music"), nullptr);
}

// Still there at 0.9 s and gone by 1.2 s, so the text lives for about a second.
TEST_F(HudTest, FloatingTextShowsTheRemoteCoinValueAndRemovesItself) {
  ScriptedRemoteConfig::values["bonus_level_coin"] = "12";
  auto& object = Make("PlusFive");
  // Inactive until the text is wired, since "+12" is written on activation, before a frame runs.
  object.SetActive(false);
  auto& floating = object.AddComponent<BigTween>();
  floating.text = &Make("Text").AddComponent<engine::TextMesh>();
  object.SetActive(true);
  EXPECT_EQ(floating.text->text, "+12");
  world().RunSeconds(0.9);
  EXPECT_NE(world().FindGameObject("PlusFive"), nullptr);
  world().RunSeconds(0.3);
  EXPECT_EQ(world().FindGameObject("PlusFive"), nullptr);
}

// 90 degrees a second about y for one second gives 90; the half degree of tolerance allows for
// whole frames not adding up to exactly a second.
TEST_F(HudTest, RotatatorTurnsAtItsSpeedAndWithoutATargetNever) {
  auto& spinner = Make("Spinner").AddComponent<Rotatator>();
  spinner.meshObject = &Make("Planet");
  spinner.rotation = {0, 1, 0};
  spinner.rotationSpeed = 90.0f;
  auto& idle = Make("Idle").AddComponent<Rotatator>();
  world().RunSeconds(1.0);
  EXPECT_NEAR(spinner.meshObject->transform().localEulerAngles().y, 90.0f, 0.5f);
  EXPECT_FALSE(idle.meshObject);
}

// ---- Reminder

TEST_F(HudTest, EachStartSchedulesOneReminderAMinuteAhead) {
  auto& service = platform::LocalNotifications::Get();
  Make("Reminder").AddComponent<NotificationController>();
  world().RunSeconds(20.0);
  Make("Reminder2").AddComponent<NotificationController>();  // a second start within the minute
  // Two starts still leave a single channel.
  ASSERT_EQ(service.channels().size(), 1u);
  EXPECT_EQ(service.channels()[0].description, "Generic notifications");
  EXPECT_EQ(service.channels()[0].importance, platform::Importance::Default);
  // The reminders, set at 0 s and 20 s, fall due at about 60 s and 80 s. At 61 s one has arrived
  // and at 81 s both, so the second start neither replaces nor delays the first.
  world().RunSeconds(41.0);
  ASSERT_EQ(service.delivered().size(), 1u);
  EXPECT_EQ(service.delivered()[0].notification.text, "Now is the time to play!");
  EXPECT_EQ(service.delivered()[0].notification.smallIcon, "rate_star");
  world().RunSeconds(20.0);
  EXPECT_EQ(service.delivered().size(), 2u);
}

// ---- Debug console and cheats

class ConsoleTest : public FlowTest, public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

// Each parameter pairs a remote value with whether the overlay should show; 14.9 s and 15.1 s lie
// on either side of the delay.
TEST_P(ConsoleTest, ShownFifteenSecondsAfterStartOnlyForExactlyOne) {
  ScriptedRemoteConfig::values["activate_console"] = GetParam().first;
  auto& overlay = Make("Console");
  overlay.SetActive(false);
  Make("ConsoleSwitch").AddComponent<ConsoleController>().Console = &overlay;
  world().RunSeconds(14.9);
  EXPECT_FALSE(overlay.activeSelf());
  world().RunSeconds(0.2);
  EXPECT_EQ(overlay.activeSelf(), GetParam().second);
}

// " 1" and "1 " must fail, so the text is compared as it is, without trimming or number parsing.
INSTANTIATE_TEST_SUITE_P(Values, ConsoleTest,
                         ::testing::Values(std::pair{"1", true}, std::pair{"0", false}, std::pair{" 1", false},
                                           std::pair{"1 ", false}, std::pair{"one", false}));

TEST_F(HudTest, CheatPanelOpensUnlessSwitchedOffExactly) {
  auto& tap = Make("Tap").AddComponent<CheatTap>();
  tap.falseObject = &Make("Closed");
  tap.trueObject = &Make("Panel");
  tap.trueObject->SetActive(false);
  ScriptedRemoteConfig::values["Cheat"] = "0";
  tap.cheater();
  EXPECT_FALSE(tap.trueObject->activeSelf());
  // With no scripted value the provider falls back to its built-in default, which lets the panel
  // open.
  ScriptedRemoteConfig::values.clear();
  tap.cheater();
  EXPECT_TRUE(tap.trueObject->activeSelf());
  EXPECT_FALSE(tap.falseObject->activeSelf());
}

// The 22 events are eleven per press, one for each milestone from 10 to 2500. Entry 11 starts the
// list again, so the cheat is not held back by milestones already sent.
TEST_F(HudTest, CoinCheatTwiceAddsTwoHundredThousandAndTheMilestonesTwice) {
  auto& cheat = Make("CoinCheat").AddComponent<CheatCoin>();
  const size_t before = EventCount();
  const int pulses = engine::Haptics::pulseCount();
  cheat.cheatingCoin();
  cheat.cheatingCoin();
  EXPECT_EQ(Pref("NumberOfCoins"), 200000);
  EXPECT_EQ(engine::Haptics::pulseCount(), pulses + 2);
  std::vector<std::string> events = Events(before);
  ASSERT_EQ(events.size(), 22u);
  EXPECT_EQ(events[0], "attribution:Reach_level_10");
  EXPECT_EQ(events[10], "attribution:Reach_level_2500");
  EXPECT_EQ(events[11], "attribution:Reach_level_10");
}

// The old scene's index, 1, goes into both "SavedScene" and iLeveltoLoad. Scene 5 still opens,
// because it was requested before the field was overwritten.
TEST_F(HudTest, LevelCheatJumpsAndRemembersTheSceneItCameFrom) {
  auto& cheat = Make("LevelCheat").AddComponent<LevelCheat>();
  cheat.iLeveltoLoad = 5;
  cheat.CheatScene();
  EXPECT_EQ(Pref("SavedScene"), 1);
  EXPECT_EQ(cheat.iLeveltoLoad, 1);
  world().Frame();
  EXPECT_EQ(ActiveIndex(), 5);
}

}  // namespace
}  // namespace hushwing::flow
