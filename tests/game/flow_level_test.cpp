// Level progression and scene flow, progress milestones and the rate-us prompt, through the real
// components with the services running.
#include <climits>
#include <set>

#include "engine/core/registry.h"
#include "engine/media/animator.h"
#include "engine/physics/physics.h"
#include "flow_fixture.h"
#include "game/flow/coins.h"
#include "game/flow/level_flow.h"
#include "game/flow/milestones.h"
#include "game/flow/rate_us.h"
#include "game/flow/reward_videos.h"
#include "services/storage_module.h"

using hushwing::flow_test::ScriptedAds;
using hushwing::flow_test::ScriptedRemoteConfig;
// Registers the two scripted providers under the type names that the fixture's start-up scene
// uses, then tests exits, scene changes, milestones, the rate-us prompt, the multiplier bar and
// the victory stars. LevelFlowTest supplies a tagged hero whose collider is passed straight to the
// trigger handlers, and MakeExit a fully wired exit. RateUsTest adds the prompt, five stars and a
// recorder in place of the link opener. Results are read from preferences, storage, animator
// triggers, the log and the event file, and scene changes after a further frame.
HUSHWING_COMPONENT(ScriptedAds) { type.Inherit<Vantor::AdsProvider>(); }
// The start-up scene places this component by type name and points `_remoteConfig` at it, which
// takes a registration that also names the provider base.
HUSHWING_COMPONENT(ScriptedRemoteConfig) { type.Inherit<Vantor::BaseRemoteConfigProvider>(); }

namespace hushwing::flow {
namespace {

using engine::Animator;
using flow_test::FlowTest;

// The hero's collider stands for the player's contact with a trigger; another object's collider,
// such as the untagged guard's, must leave an exit armed.
class LevelFlowTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    hero = &Make("Hero");
    hero->set_tag("Player");
    heroCollider = &hero->AddComponent<engine::BoxCollider>();
  }

  // A regular exit with its panel and hero animators, as a level holds it.
  Sw_Next& MakeExit() {
    // Each animator sits on an object of its own, so the triggers of panel, model and plant can be
    // checked apart. The fields are set before a frame runs, so the exit finds them when it
    // starts.
    auto& panel = Make("VictoryPanel").AddComponent<Animator>();
    auto& model = Make("Model").AddComponent<Animator>();
    auto& plant = Make("PlantModel").AddComponent<Animator>();
    auto& label = Make("Label").AddComponent<engine::Text>();
    auto& exit = Make("Exit").AddComponent<Sw_Next>();
    exit.nextUi = &panel;
    exit.playerAnim = &model;
    exit.plantPlayerAnim = &plant;
    exit.levleText = &label;
    return exit;
  }

  engine::GameObject* hero = nullptr;
  engine::Collider* heroCollider = nullptr;
};

// One exit on empty storage, step by step. The label reads "LEVEL 1" with nothing stored. The exit
// raises "NumberOfLevel" from 0 to 1 and "UA_level" to 2, while the log line still names 0, the
// count before the raise.
TEST_F(LevelFlowTest, FirstExitOfAFreshInstall) {
  Make("RateUs").AddComponent<RateUsInvoker>();
  Make("Milestones").AddComponent<LevelNameController>();
  Sw_Next& exit = MakeExit();
  world().Frame();
  EXPECT_EQ(exit.levleText->text, "LEVEL 1");  // the level being played, not the exits taken

  auto& stranger = Make("Guard").AddComponent<engine::BoxCollider>();
  exit.OnTriggerEnter(stranger);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("NumberOfLevel"));  // stays armed

  exit.OnTriggerEnter(*heroCollider);
  EXPECT_TRUE(log->Contains("COMPLETED LEVEL + 0"));
  EXPECT_EQ(Pref("NumberOfLevel"), 1);
  EXPECT_EQ(Pref("UA_level"), 2);
  EXPECT_TRUE(log->Contains("<color=yellow> eventsCounter 2 </color>"));
  EXPECT_EQ(exit.nextUi->triggers(), std::vector<std::string>{"nextUi"});
  EXPECT_EQ(exit.playerAnim->triggers(), std::vector<std::string>{"endPoint"});
  EXPECT_EQ(exit.plantPlayerAnim->triggers(), std::vector<std::string>{"endPoint"});

  exit.OnTriggerEnter(*heroCollider);  // acts once
  EXPECT_EQ(Pref("NumberOfLevel"), 1);
  engine::Text& label = *exit.levleText;  // the exit itself is gone after the next frame
  world().Frame();
  EXPECT_EQ(label.text, "LEVEL 1");  // the same number under the victory panel
  EXPECT_EQ(world().FindGameObject("Exit"), nullptr);
}

// Each press credits the draw of 20 and asks for an interstitial, so two presses give 40 coins and
// two requests. "NewLevelId" is set to the target scene, 2; raising it by one per press would have
// given 3.
TEST_F(LevelFlowTest, ContinueCreditsEachPressAndNamesTheNextLevelOnce) {
  Sw_Next::randomFinCoin = 20;
  Vantor::StorageModule::SetValue<int32_t>("NewLevelId", 1);
  auto& next = Make("Continue").AddComponent<Next_scene>();
  next.iLeveltoLoad = 2;
  next.victoryLevel = 7;
  const size_t before = EventCount();
  next.Next();
  // The scene change waits for the next frame, so the button is still there for a second press.
  next.Next();
  EXPECT_EQ(Vantor::StorageModule::GetValue<int32_t>("NewLevelId", 1), 2);
  EXPECT_EQ(CoinManager::numberOfCoins, 40);
  EXPECT_EQ(Pref("NumberOfCoins"), 40);
  EXPECT_EQ(Pref("SavedScene"), 1);  // the scene being left
  EXPECT_EQ(ScriptedAds::interRequests, 2);
  std::vector<std::string> one = Pair("level_victory");
  one.push_back(R"(backend:level_victory{"Level_id":"7"})");
  std::vector<std::string> events = Events(before);
  // The first three entries belong to the first press: the usual pair, then the backend event that
  // carries victoryLevel.
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3), one);
  EXPECT_TRUE(log->Contains("<color=red> victoryLevel 7 </color>"));
  world().Frame();
  EXPECT_EQ(ActiveIndex(), 2);
}

// With no keys stored the count goes from 0 to -1, as there is no floor at zero. At INT_MIN it
// stays put, because one less would overflow.
TEST_F(LevelFlowTest, RetryWithAKeyStoresMinusOneWithoutKeysAndSaturates) {
  auto& retry = Make("Retry").AddComponent<RetryKey>();
  const size_t before = EventCount();
  retry.retryKey();
  // The fallback of 5 tells a stored value from a missing one.
  EXPECT_EQ(Pref("NumberOfMysKeys", 5), -1);
  EXPECT_EQ(Events(before), Pair("interstitial_shown"));
  CoinManager::numberOfMKeys = INT_MIN;
  retry.retryKey();
  EXPECT_EQ(Pref("NumberOfMysKeys"), INT_MIN);
  world().Frame();
  EXPECT_EQ(ActiveIndex(), 1);  // the level restarts
}

// The pot of 7 becomes 14, and the bonus exit counts as a level too.
TEST_F(LevelFlowTest, BonusExitDoublesThePotAndExtraTriggerCountsALevel) {
  auto& panel = Make("BonusPanel").AddComponent<Animator>();
  auto& plantButton = Make("PlantButton").AddComponent<Animator>();
  auto& exit = Make("BonusExit").AddComponent<BonusLvl_Exit>();
  exit.nextUi = &panel;
  exit.plantBtnUi = &plantButton;
  exit.playerAnim = &Make("M").AddComponent<Animator>();
  exit.plantPlayerAnim = &Make("P").AddComponent<Animator>();
  CoinBonusManager::numberOfBonusCoins = 7;
  exit.OnTriggerEnter(*heroCollider);
  EXPECT_EQ(CoinBonusManager::numberOfBonusCoins, 14);
  EXPECT_EQ(Pref("NumberOfLevel"), 1);
  EXPECT_EQ(panel.triggers(), std::vector<std::string>{"BonusUi"});
  EXPECT_EQ(plantButton.triggers(), std::vector<std::string>{"DisPlantBtn"});

  // Set by hand, so the 5 below comes from this counter and not from the 1 that the bonus exit
  // stored. The second contact must not make it 6.
  Sw_Next::levelNumber = 4;
  auto& extra = Make("Extra").AddComponent<Singlelevelnumber>();
  extra.OnTriggerEnter(*heroCollider);
  extra.OnTriggerEnter(*heroCollider);
  EXPECT_EQ(Pref("NumberOfLevel"), 5);
}

// Without "SavedScene" the way back leads to scene 1. chestback needs no call: it is still waiting
// at 0.9 s and has opened the saved scene 3 by 1.2 s, so its delay is about a second.
TEST_F(LevelFlowTest, ReturnsOpenTheSavedSceneOrTheFirstLevel) {
  auto& back = Make("Back").AddComponent<Backto>();
  back.BackToGame();  // "SavedScene" never written
  world().Frame();
  EXPECT_EQ(ActiveIndex(), 1);

  engine::PlayerPrefs::SetInt("SavedScene", 3);
  auto& timed = Make("TimedBack").AddComponent<chestback>();
  world().RunSeconds(0.9);
  EXPECT_EQ(ActiveIndex(), 1);
  world().RunSeconds(0.3);
  EXPECT_EQ(ActiveIndex(), 3);
  (void)timed;
}

// Once thirty seconds have passed, a request goes out in each frame; ScriptedAds answers each with
// false, meaning no ad was shown. The first second is only bounded from below because the limit
// falls inside it, while the ten single frames must add exactly ten.
TEST_F(LevelFlowTest, TimedInterstitialKeepsAskingEveryFrameAfterThirtySeconds) {
  Make("Inter").AddComponent<Sw_Inter>();
  world().RunSeconds(29.9);
  EXPECT_EQ(ScriptedAds::interRequests, 0);
  world().RunSeconds(1.0);
  const int afterOneSecond = ScriptedAds::interRequests;
  EXPECT_GE(afterOneSecond, 50);
  world().RunFrames(10);
  EXPECT_EQ(ScriptedAds::interRequests, afterOneSecond + 10);
}

TEST_F(LevelFlowTest, LevelStartEventsAndStartButton) {
  const size_t before = EventCount();
  auto& object = Make("Start");
  // The start events go out on activation, so onlevel has to be set before that for the backend
  // event to carry 12.
  object.SetActive(false);
  auto& start = object.AddComponent<LevelLoad>();
  start.onlevel = 12;
  start.inGamePanel = &Make("StartPanel").AddComponent<Animator>();
  start.deadZone = &Make("DeadZone");
  object.SetActive(true);
  std::vector<std::string> expected = Pair("level_started");
  expected.push_back(R"(backend:level_started{"Level_id":"12"})");
  EXPECT_EQ(Events(before), expected);
  start.StartLvl();
  EXPECT_EQ(start.inGamePanel->triggers(), std::vector<std::string>{"Hide"});
  EXPECT_FALSE(start.deadZone->activeSelf());
  EXPECT_EQ(Pref("SavedScene"), 1);
}

// ---- Milestones

TEST_F(LevelFlowTest, MilestoneWalk) {
  // The steps share one component and one storage, so each starts from what the earlier ones sent.
  // Level 250 sends the 10 and 100 milestones but not yet 200; that one follows at 251, and a
  // second call with 251 sends nothing.
  auto& milestones = Make("Milestones").AddComponent<LevelNameController>();
  struct Step {
    int level;
    std::vector<std::string> sent;
  } steps[] = {
      {9, {}},
      {250, {"Reach_level_10", "Reach_level_100"}},
      {251, {"Reach_level_200"}},
      {251, {}},
      {2500, {"Reach_level_300"}},  // a far jump catches up one milestone per call
  };
  for (const Step& step : steps) {
    const size_t before = EventCount();
    milestones.TrySendEvents(step.level);
    std::vector<std::string> expected;
    for (const std::string& name : step.sent)
      for (const std::string& e : Pair(name)) expected.push_back(e);
    EXPECT_EQ(Events(before), expected) << "level " << step.level;
  }
  // The walk has already sent 10, 100, 200 and 300. Marking the other seven by hand leaves the
  // call at 2500 nothing to catch up on, which shows that the stored flags alone hold an event
  // back.
  for (int t : {450, 500, 600, 700, 1000, 2000, 2500})
    Vantor::StorageModule::SetValue<int32_t>("Reach_level_" + std::to_string(t), 1);
  const size_t before = EventCount();
  milestones.TrySendEvents(2500);
  EXPECT_TRUE(Events(before).empty());
}

// One more than INT_MAX does not fit an int, so the count has to stay where it is.
TEST_F(LevelFlowTest, UaLevelSaturatesInsteadOfWrapping) {
  engine::PlayerPrefs::SetInt("UA_level", INT_MAX);
  CountLevelForMilestones();
  EXPECT_EQ(Pref("UA_level"), INT_MAX);
}

// ---- Rate-us

class RateUsTest : public LevelFlowTest {
 protected:
  // The canvas and the receiver are wired before Close() so that it has something to switch off,
  // and each test begins with the prompt hidden.
  void SetUp() override {
    LevelFlowTest::SetUp();
    auto& overlay = Make("RateUs");
    invoker = &overlay.AddComponent<RateUsInvoker>();
    invoker->canvas = &overlay.AddComponent<engine::Canvas>();
    invoker->raycaster = &overlay.AddComponent<engine::InputReceiver>();
    invoker->Close();
    auto& starsObject = Make("Stars");
    // Inactive while the list is filled, so that all five stars are there when the object comes
    // alive and hooks up their buttons.
    starsObject.SetActive(false);
    stars = &starsObject.AddComponent<RateMeStars>();
    for (int i = 0; i < 5; ++i) {
      ButtonClass star;
      star.starButton = &Make("Star" + std::to_string(i)).AddComponent<engine::Button>();
      star.activeStar = &Make("Active" + std::to_string(i));
      stars->stars.push_back(star);
    }
    starsObject.SetActive(true);
    rateMe = &Make("RateMe").AddComponent<RateMe>();
    rateMe->invoker = invoker;
    rateMe->_rateMeStars = stars;
    // Records links instead of opening them. The hook is static and set again for each test, so
    // links reach the running fixture's list.
    RateMe::openUrl = [this](const std::string& url) { opened.push_back(url); };
    world().Frame();  // the stars get their actions before their first frame
  }
  // Drawing and input both have to be on; with either one off the prompt counts as closed.
  bool Shown() const { return invoker->canvas->enabled() && invoker->raycaster->enabled(); }

  RateUsInvoker* invoker = nullptr;
  RateMeStars* stars = nullptr;
  RateMe* rateMe = nullptr;
  std::vector<std::string> opened;
};

// A fresh exit for each pass, since an exit acts once. No frame runs between contact and check, so
// the prompt has to open within OnTriggerEnter itself, at the fourth exit and not at the first
// three.
TEST_F(RateUsTest, ShownAtTheFourthExitOfAFirstRun) {
  for (int exitNumber = 1; exitNumber <= 4; ++exitNumber) {
    Sw_Next& exit = MakeExit();
    exit.OnTriggerEnter(*heroCollider);
    EXPECT_EQ(Shown(), exitNumber == 4) << "exit " << exitNumber;
  }
}

// Indexes start at 0, so the first choice goes from five stars down to three: the prompt closes,
// no link opens and nothing is stored. Four stars open the listing and store "was_rated".
TEST_F(RateUsTest, StarsDecideWhetherTheListingOpens) {
  invoker->TryToShow(3);
  stars->stars[4].starButton->Click();
  stars->stars[2].starButton->Click();  // the last star chosen counts
  EXPECT_EQ(stars->StarsCount(), 3);
  // Choosing a lower star also puts out the ones above it.
  EXPECT_FALSE(stars->stars[3].activeStar->activeSelf());
  rateMe->RateGame(true);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Vantor::StorageModule::GetValue<int32_t>("was_rated", 0), 0);
  EXPECT_TRUE(opened.empty());

  invoker->TryToShow(3);
  stars->stars[3].starButton->Click();
  const size_t before = EventCount();
  rateMe->RateGame(true);
  EXPECT_EQ(Events(before), Pair("Rate_Box_tap"));
  EXPECT_EQ(opened.size(), 1u);
  // Just the scheme and path are compared, as the id after them belongs to the app.
  EXPECT_TRUE(opened[0].starts_with("market://details?id="));
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Vantor::StorageModule::GetValue<int32_t>("was_rated", 0), 1);

  invoker->TryToShow(3);
  rateMe->ShowOffer(false);  // rated: the panel no longer closes through the offer
  EXPECT_TRUE(Shown());
}

// There is no prompt to close here. The missing reference must not stop the rest: the link opens
// once, the rating is stored and nothing is thrown.
TEST_F(RateUsTest, AnUnsetInvokerStillLetsARatingBeStored) {
  rateMe->invoker = nullptr;
  stars->stars[4].starButton->Click();
  EXPECT_NO_THROW(rateMe->RateGame(true));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(Vantor::StorageModule::GetValue<int32_t>("was_rated", 0), 1);
}

}  // namespace
}  // namespace hushwing::flow

#include "services/analytics/common_analytics_events.h"

namespace hushwing::flow {
namespace {

// The shortcuts add "level_id" to the caller's payload. A payload that already holds that key
// clashes, so LevelDefeat sends nothing and logs one error. The events are read back through
// nlohmann::json, whose objects sort their keys, so "level_id" comes before "mode" in the text.
TEST_F(LevelFlowTest, LevelEventShortcutsAndDirectBackendLogs) {
  size_t before = EventCount();
  Vantor::CommonAnalyticsEvents::LevelStarted("3");
  Vantor::EventPayload extra{{"mode", Vantor::EventValue(std::string("hard"))}};
  Vantor::CommonAnalyticsEvents::LevelVictory("4", &extra);
  Vantor::EventPayload clash{{"level_id", Vantor::EventValue(std::string("9"))}};
  Vantor::CommonAnalyticsEvents::LevelDefeat("5", &clash);  // a caller error: logged, not sent
  EXPECT_EQ(Events(before), (std::vector<std::string>{R"(backend:level_started{"level_id":"3"})",
                                                      R"(backend:level_victory{"level_id":"4","mode":"hard"})"}));
  EXPECT_EQ(log->Count(engine::LogType::Error), 1u);

  before = EventCount();
  auto& logger = Make("Logger");
  logger.AddComponent<LevelLogingBehaviour>();
  logger.AddComponent<_FIreAna>();
  world().Frame();
  // The end event comes from the destruction, which the following frame carries out. The start
  // event here holds "Level_id" as a number, not as quoted text like the shortcuts do.
  engine::Destroy(logger);
  world().Frame();
  EXPECT_EQ(Events(before), (std::vector<std::string>{R"(backend:level_started{"Level_id":1})", "backend:level_start",
                                                      "backend:level_end"}));
  EXPECT_EQ(Pref("SavedScene"), 1);
}

// The pointer sweeps the segments there and back: the multiplier depends on the moment of the
// press, and the press claims the one the caption shows.
TEST_F(LevelFlowTest, TheMultiplierBarClaimsTheSegmentUnderThePointer) {
  // Seven segments in 1.2 s take about 0.171 s each. 0.3 s lies in the second (x3), 0.45 s in the
  // third (x4) and 0.6 s in the middle one (x5). The way back mirrors this: 1.5 s is 0.3 s into
  // the return, so x3 again. There and back takes 2.4 s, so 3.0 s equals 0.6 s.
  auto& bar = Make("Bar").AddComponent<MultiplierBar>();  // x2 x3 x4 x5 x4 x3 x2, 1.2 s a pass
  for (const auto& [at, k] : std::vector<std::pair<float, int>>{
           {0.0f, 2}, {0.3f, 3}, {0.45f, 4}, {0.6f, 5}, {1.19f, 2}, {1.5f, 3}, {1.8f, 5}, {2.4f, 2}, {3.0f, 5}})
    EXPECT_EQ(bar.MultiplierAt(at), k) << at << " s";
  std::vector<int> claimed;
  // One listener per multiplier, so a claim that raises the wrong event, or more than one, changes
  // the list.
  bar.onX2.AddListener([&] { claimed.push_back(2); });
  bar.onX3.AddListener([&] { claimed.push_back(3); });
  bar.onX4.AddListener([&] { claimed.push_back(4); });
  bar.onX5.AddListener([&] { claimed.push_back(5); });
  std::vector<int> expected;
  for (int press = 0; press < 6; ++press) {
    world().RunFrames(7);
    // Read before the claim with no frame in between, so both see the pointer in the same place.
    expected.push_back(bar.Current());
    bar.Claim();
  }
  EXPECT_EQ(claimed, expected);
  EXPECT_GT(std::set<int>(claimed.begin(), claimed.end()).size(), 1u);  // the timing matters
}

// The first argument says that coins are left, the second that a key is. One star is given for the
// exit, and each thing not left behind adds another.
TEST_F(LevelFlowTest, VictoryStarsCountTheCoinsAndTheKeyTaken) {
  EXPECT_EQ(VictoryStars::Count(true, true), 1);
  EXPECT_EQ(VictoryStars::Count(false, true), 2);
  EXPECT_EQ(VictoryStars::Count(true, false), 2);
  EXPECT_EQ(VictoryStars::Count(false, false), 3);
  EXPECT_STREQ(VictoryStars::Hint(false, true), "Find the key for 3 stars");

  Make("Coin").AddComponent<Coin>();  // one coin left in the level
  engine::GameObject& panel = Make("Stars");
  // Inactive until the coin, the star images and the hint are in place, because the count is made
  // on activation.
  panel.SetActive(false);
  auto& stars = panel.AddComponent<VictoryStars>();
  for (int i = 0; i < 3; ++i) stars.stars.push_back(&Make("Star" + std::to_string(i)).AddComponent<engine::Image>());
  stars.hint = &Make("Hint").AddComponent<engine::Text>();
  panel.SetActive(true);  // the victory panel comes up
  EXPECT_EQ(stars.stars[1]->color, stars.lit);  // the exit and the key: no key in this level is left
  EXPECT_EQ(stars.stars[2]->color, stars.unlit);
  EXPECT_EQ(stars.hint->text, "Take every coin for 3 stars");
}

}  // namespace
}  // namespace hushwing::flow
