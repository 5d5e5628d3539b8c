// The wallet, coin milestones, the reward draw, pickups and the bonus pot, and the rewarded-video
// offers, through the real components with the services running.
#include <climits>
#include <functional>
#include <set>

#include "engine/media/animator.h"
#include "engine/physics/physics.h"
#include "flow_fixture.h"
#include "game/flow/coins.h"
#include "game/flow/level_flow.h"
#include "game/flow/reward_videos.h"
#include "services/storage_module.h"

namespace hushwing::flow {
namespace {

using flow_test::FlowTest;
using flow_test::ScriptedAds;

// Calls the coin components' own handlers and checks where the effects land: the static counters,
// the stored preferences and the ordered event log. EconomyTest adds a tagged hero whose collider
// is handed to OnTriggerEnter, so taking a coin needs no physics step. OffersTest builds on it and
// lets ScriptedAds finish a rewarded video inside the call, refuse it, or hold its completion for
// later. Event checks take EventCount() before the act and read Events(before) after it; scene
// changes are checked one frame after the act.
class EconomyTest : public FlowTest {
 protected:
  // The base set-up runs first because it ends by opening scene 1, and the hero belongs in the
  // scene that the test plays in.
  void SetUp() override {
    FlowTest::SetUp();
    auto& hero = Make("Hero");
    hero.set_tag("Player");
    heroCollider = &hero.AddComponent<engine::BoxCollider>();
  }
  engine::Collider* heroCollider = nullptr;
};

// 999 is one short of the first milestone, so that frame sends nothing. 10000 passes the 1k and
// 10k marks, and 25000 then adds only the 20k one.
TEST_F(EconomyTest, CoinMilestonesFireOnceInTableOrder) {
  auto& counters = Make("Hud").AddComponent<CoinManager>();
  auto& narrow = Make("Narrow");
  auto& wide = Make("Wide");
  // Starts hidden, so that its being active later can only come from the manager.
  wide.SetActive(false);
  counters.darkerFalse = &narrow;
  counters.darkerTrue = &wide;
  counters.coinText = &Make("Coins").AddComponent<engine::Text>();

  CoinManager::numberOfCoins = 999;
  size_t before = EventCount();
  world().Frame();
  EXPECT_TRUE(Events(before).empty());

  CoinManager::numberOfCoins = 10000;
  world().Frame();
  EXPECT_TRUE(narrow.activeSelf());  // the wide background needs 10001
  CoinManager::numberOfCoins = 25000;
  // Counted again so that the events of the 10000 step stay out of the comparison. Two frames
  // follow, so a milestone sent twice would show.
  before = EventCount();
  world().Frame();
  world().Frame();
  EXPECT_TRUE(wide.activeSelf());
  EXPECT_EQ(counters.coinText->text, "25000");
  EXPECT_EQ(Events(before), Pair("Collect_20k_coins"));
  // Besides the event, a sent milestone leaves a 1 stored under the event's name; the fallback 0
  // makes a missing entry fail.
  EXPECT_EQ(Vantor::StorageModule::GetValue<int32_t>("Collect_1k_coins", 0), 1);
}

// One frame has to catch up on all three milestones, in rising order. Each gives two entries,
// attribution then backend, so six are expected. No text or background is set here, so the events
// may not depend on them.
TEST_F(EconomyTest, AJumpToTwentyFiveThousandSendsThreeMilestonesInOneFrame) {
  Make("Hud").AddComponent<CoinManager>();
  CoinManager::numberOfCoins = 25000;
  const size_t before = EventCount();
  world().Frame();
  std::vector<std::string> expected;
  for (const char* name : {"Collect_1k_coins", "Collect_10k_coins", "Collect_20k_coins"})
    for (const std::string& e : Pair(name)) expected.push_back(e);
  EXPECT_EQ(Events(before), expected);
}

// Each new CoinRandom draws once and puts the result in both the static and the "LevelCoin"
// preference. If the eight values 16 to 23 are equally likely, 400 draws miss a given one with a
// chance of (7/8)^400, which is practically nil, so both ends can be checked exactly.
TEST_F(EconomyTest, RewardDrawExcludesTheUpperBound) {
  std::set<int> seen;
  for (int i = 0; i < 400; ++i) {
    Make("Draw").AddComponent<CoinRandom>();
    seen.insert(Sw_Next::randomFinCoin);
    EXPECT_EQ(Pref("LevelCoin"), Sw_Next::randomFinCoin);
  }
  // The set is sorted, so its first and last elements are the smallest and largest draw; a 24
  // would show up as the last.
  EXPECT_EQ(*seen.begin(), 16);
  EXPECT_EQ(*seen.rbegin(), 23);
}

// INT_MAX - 10 plus 100000 does not fit an int, and signed overflow is undefined in C++. The add
// has to stop at INT_MAX in the live counter and in the preference alike.
TEST_F(EconomyTest, WalletAddsSaturateAtTheLimit) {
  CoinManager::numberOfCoins = INT_MAX - 10;
  AddToWallet(100000);
  EXPECT_EQ(CoinManager::numberOfCoins, INT_MAX);
  EXPECT_EQ(Pref("NumberOfCoins"), INT_MAX);
}

// Three pickups of 5 make a pot of 15, doubled by hand to 30. Collecting adds that to the wallet
// of 100 and stores 130.
TEST_F(EconomyTest, BonusPickupsFillThePotThatTheCollectButtonCredits) {
  Make("BonusHud").AddComponent<CoinBonusManager>();
  // A wallet that is not empty tells an add (130) from an overwrite (30).
  CoinManager::numberOfCoins = 100;
  for (int i = 0; i < 3; ++i) Make("Coin" + std::to_string(i)).AddComponent<CoinBonus>().OnTriggerEnter(*heroCollider);
  EXPECT_EQ(CoinBonusManager::numberOfBonusCoins, 15);
  EXPECT_EQ(Pref("NumberOfCoins"), 0);        // nothing is real until the level is left
  CoinBonusManager::numberOfBonusCoins *= 2;  // the counting bonus exit
  auto& collect = Make("Collect").AddComponent<BonusGain>();
  collect.iLeveltoLoad = 2;
  collect.victoryLevel = 4;
  const size_t before = EventCount();
  collect.bonuscollect();
  EXPECT_EQ(Pref("NumberOfCoins"), 130);
  EXPECT_EQ(ScriptedAds::interRequests, 1);
  // Just the backend event with the level number: no attribution pair goes with it, unlike at the
  // victory multipliers.
  EXPECT_EQ(Events(before), std::vector<std::string>{R"(backend:level_victory{"Level_id":"4"})"});
}

// The second contact comes before a frame has removed the coin, so the handler runs again on a
// live object and must still credit 5 once, not 10.
TEST_F(EconomyTest, RegularPickupCreditsTheWalletAndGoes) {
  auto& coin = Make("Coin").AddComponent<Coin>();
  coin.OnTriggerEnter(*heroCollider);
  coin.OnTriggerEnter(*heroCollider);
  EXPECT_EQ(Pref("NumberOfCoins"), 5);
  world().Frame();
  EXPECT_EQ(world().FindGameObject("Coin"), nullptr);
}

// ---- Rewarded-video offers

class OffersTest : public EconomyTest {
 protected:
  // The scene to open (3) and the level to report (9) differ, so that a mix-up of the two shows in
  // the checks.
  adCoinGain& Victory() {
    auto& offer = Make("Multipliers").AddComponent<adCoinGain>();
    offer.adBtn = &Make("Buttons").AddComponent<engine::Animator>();
    offer.iLeveltoLoad = 3;
    offer.victoryLevel = 9;
    return offer;
  }
};

// The draw of 20 times three puts 60 into the empty wallet and back into randomFinCoin.
TEST_F(OffersTest, VictoryTimesThreeCreditsSixtyWithoutAnInterstitial) {
  Sw_Next::randomFinCoin = 20;
  adCoinGain& offer = Victory();
  const size_t before = EventCount();
  offer.Coin_x3();
  EXPECT_EQ(Pref("NumberOfCoins"), 60);
  EXPECT_EQ(Sw_Next::randomFinCoin, 60);
  EXPECT_EQ(ScriptedAds::interRequests, 0);
  EXPECT_EQ(ScriptedAds::placements, std::vector<std::string>{"rv"});
  EXPECT_EQ(offer.adBtn->triggers(), std::vector<std::string>{"pressThree"});
  std::vector<std::string> expected = Pair("Desc_RV");
  for (const std::string& e : Pair("level_victory")) expected.push_back(e);
  expected.push_back(R"(backend:level_victory{"Level_id":"9"})");
  for (const std::string& e : Pair("rv_button_click")) expected.push_back(e);  // the completion ran inside ShowRV
  EXPECT_EQ(Events(before), expected);
  world().Frame();
  EXPECT_EQ(ActiveIndex(), 3);
}

// With `watch` false the provider hands false to the completion at once. HasKey is used because a
// value check could not tell a missing wallet entry from a stored 0. The click event still goes
// out, after the no-reward one.
TEST_F(OffersTest, NotWatchedChangesNothing) {
  ScriptedAds::watch = false;
  Sw_Next::randomFinCoin = 20;
  adCoinGain& offer = Victory();
  const size_t before = EventCount();
  offer.Coin_x5();
  EXPECT_EQ(Sw_Next::randomFinCoin, 20);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("NumberOfCoins"));
  std::vector<std::string> expected = Pair("rewarded_closed_no_reward");
  for (const std::string& e : Pair("rv_button_click")) expected.push_back(e);
  EXPECT_EQ(Events(before), expected);
}

// The pot of 30 is taken as it stands, already doubled by the bonus exit, so times five gives 150.
// The placement here is "Desc_RV", where the victory offer uses "rv".
TEST_F(OffersTest, BonusTimesFiveCreditsTheDoubledPot) {
  auto& offer = Make("BonusMultipliers").AddComponent<BonusAds>();
  offer.adBtn = &Make("Buttons").AddComponent<engine::Animator>();
  offer.iLeveltoLoad = 2;
  CoinBonusManager::numberOfBonusCoins = 30;
  offer.Coin_x5();
  EXPECT_EQ(Pref("NumberOfCoins"), 150);
  EXPECT_EQ(ScriptedAds::placements, std::vector<std::string>{"Desc_RV"});
  EXPECT_EQ(offer.adBtn->triggers(), std::vector<std::string>{"pressFive"});
}

// Whatever its name says, restartCurrentScene goes on to iLeveltoLoad and counts the level as
// done: 7 becomes 8. Neither the wallet nor "SavedScene" is written.
TEST_F(OffersTest, SkipCountsTheLevelWithoutCoins) {
  Sw_Next::levelNumber = 7;
  auto& skip = Make("Skip").AddComponent<Retry_Revive>();
  skip.iLeveltoLoad = 4;
  const size_t before = EventCount();
  skip.restartCurrentScene();
  EXPECT_EQ(Pref("NumberOfLevel"), 8);
  EXPECT_EQ(Pref("UA_level"), 2);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("NumberOfCoins"));
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("SavedScene"));
  // Pair keeps the blanks for attribution and drops them for the backend, so this expects "Skip
  // level RV", then "SkiplevelRV".
  std::vector<std::string> expected = Pair("Skip level RV");
  for (const std::string& e : Pair("rv_button_click")) expected.push_back(e);
  EXPECT_EQ(Events(before), expected);

  ScriptedAds::watch = false;  // not watched: nothing at all, not even the no-reward event
  const size_t later = EventCount();
  skip.restartCurrentScene();
  EXPECT_EQ(Events(later), Pair("rv_button_click"));
}

// However the player leaves a level for the next (continue, a multiplier, a skip, a bonus collect),
// a relaunch resumes where they went, not at a level already won. The stored id starts at a level
// played long ago so that a counter that only adds one cannot pass by chance.
TEST_F(OffersTest, EveryWayOnNamesTheSceneGoneOnToForTheNextLaunch) {
  // Closures, so that each way builds its objects only when its turn comes, after the loop has
  // opened scene 1 again.
  const std::vector<std::pair<std::string, std::function<void()>>> ways = {
      {"continue",
       [&] {
         auto& next = Make("Continue").AddComponent<Next_scene>();
         next.iLeveltoLoad = 3;
         next.Next();
       }},
      {"victory multiplier", [&] { Victory().Coin_x4(); }},
      {"bonus multiplier",
       [&] {
         auto& offer = Make("BonusMultipliers").AddComponent<BonusAds>();
         offer.adBtn = &Make("Buttons").AddComponent<engine::Animator>();
         offer.iLeveltoLoad = 3;
         offer.Coin_x2();
       }},
      {"skip",
       [&] {
         auto& skip = Make("Skip").AddComponent<Retry_Revive>();
         skip.iLeveltoLoad = 3;
         skip.restartCurrentScene();
       }},
      {"bonus collect",
       [&] {
         auto& collect = Make("Collect").AddComponent<BonusGain>();
         collect.iLeveltoLoad = 3;
         collect.bonuscollect();
       }},
  };
  for (const auto& [way, take] : ways) {
    SCOPED_TRACE(way);
    world().OpenScene(1);
    // From 5, adding one would give 6 and leaving the entry alone would keep 5; only storing the
    // scene's own number gives 3.
    Vantor::StorageModule::SetValue<int>("NewLevelId", 5);
    take();
    EXPECT_EQ(Vantor::StorageModule::GetValue<int>("NewLevelId", 1), 3);
    world().Frame();
    EXPECT_EQ(ActiveIndex(), 3);
  }
}

TEST_F(OffersTest, MoreCoinsOnceAndReviveRestarts) {
  auto& offer = Make("More").AddComponent<RVs>();
  offer.btn = &Make("MoreButton").AddComponent<engine::Button>();
  offer.userCoins = &Make("Wallet").AddComponent<engine::Text>();
  offer.ShopAd();
  EXPECT_EQ(Pref("NumberOfCoins"), 200);
  EXPECT_EQ(offer.userCoins->text, "200");
  EXPECT_FALSE(offer.btn->clickable());

  const size_t before = EventCount();
  offer.ReviveRv();
  EXPECT_EQ(Events(before), Pair("Revive RV"));
  EXPECT_EQ(ScriptedAds::placements.back(), "Revive_RV");
}

// The completion is kept in `held`, so the video is still open when the offer goes. The frame
// carries out the destruction, and the late "watched" must then credit nothing.
TEST_F(OffersTest, ACompletionForALeftSceneIsDropped) {
  ScriptedAds::holdCompletion = true;
  Sw_Next::randomFinCoin = 20;
  adCoinGain& offer = Victory();
  offer.Coin_x2();
  engine::Destroy(offer.gameObject());
  world().Frame();
  ScriptedAds::held(true);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("NumberOfCoins"));
}

TEST_F(OffersTest, DisguiseButtonFollowsTheNetworkAtCreationOnly) {
  platform::Device::Current().network().SetReachability(platform::Reachability::NotReachable);
  auto& object = Make("Plant");
  // Kept inactive until the fields are set, because the network is looked at when the object comes
  // alive.
  object.SetActive(false);
  auto& offer = object.AddComponent<Ui_PlantAd>();
  offer.PlantButton = &Make("PlantButton").AddComponent<engine::Button>();
  offer.plantActive = &Make("PlantModel").AddComponent<engine::Animator>();
  object.SetActive(true);
  EXPECT_FALSE(offer.PlantButton->interactable);
  platform::Device::Current().network().SetReachability(platform::Reachability::ViaLocalNetwork);
  world().Frame();
  EXPECT_FALSE(offer.PlantButton->interactable);
  offer.PlantBtn();
  EXPECT_EQ(offer.plantActive->triggers(), std::vector<std::string>{"plantEnable"});
}

}  // namespace
}  // namespace hushwing::flow
