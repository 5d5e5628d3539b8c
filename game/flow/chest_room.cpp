/*
 * Shuffles a remotely configured list of amounts over the room's chests, then handles opening
 * them, spending keys and refilling keys after a video. RewardController::Awake gives the chests
 * their amount and the best amount through Coin_Gain::Init, which must come before EarnCoins,
 * since both fields start at 0. BoxSystem keeps the key count apart from the chests: EarnCoins
 * neither checks nor takes a key, so that is a separate call to TakeKeys. The video buttons go
 * through Offer, which passes the result to one of three completions built on Refill.
 */
#include "game/flow/chest_room.h"

#include <algorithm>
#include <random>

#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/media/haptics.h"
#include "game/flow/coins.h"
#include "game/flow/counters.h"
#include "game/flow/level_flow.h"
#include "game/flow/remote_values.h"
#include "game/flow/reward_videos.h"
#include "game/flow/services_access.h"
#include "game/shared_keys.h"

namespace hushwing::flow {

using engine::Haptics;
using engine::PlayerPrefs;

namespace {
void SetActive(const engine::Ref<engine::GameObject>& object, bool on) {
  if (object) object->SetActive(on);
}

// Orders the amounts by random sort keys; equal keys keep the list order. The generator is
// seeded from the run's random source, so a run with a given seed repeats.
std::vector<int> Shuffled(const std::vector<int>& amounts) {
  // A single draw from the shared random source seeds a local generator, so the shared sequence
  // moves on by the same step however long the list is.
  std::mt19937 generator(engine::Random::engine()());
  std::vector<std::pair<int, int>> keyed;
  // Keys run from 0 to 2^31 - 1, so the cast to int never turns one negative.
  for (int amount : amounts) keyed.emplace_back(int(engine::UniformBelow(generator, 1u << 31)), amount);
  // Comparing only the first member leaves ties to the stable sort: keys 7, 3, 7 for amounts 100,
  // 50, 20 give 50, 100, 20.
  std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<int> out;
  for (auto& [k, amount] : keyed) out.push_back(amount);
  return out;
}
}  // namespace

// ---- RewardController, Coin_Gain

void RewardController::Awake() {
  const int shown = PlayerPrefs::GetInt("Chest_Shown", 1);
  SendEvent("Times_feature_shown", Payload{{"Chest_shown_times", Vantor::EventValue(std::to_string(shown))}});
  PlayerPrefs::SetInt("Chest_Shown", shown);

  std::vector<int> amounts = Shuffled(ParseIntList(GetParameter("chest_room_rewards_currency"), this));
  // max_element below is dereferenced and needs at least one amount. With an empty list the chests
  // and the best text stay as they were.
  if (amounts.empty()) return;
  const int best = *std::max_element(amounts.begin(), amounts.end());
  if (bestText) bestText->text = engine::ToString(best);
  if (amounts.size() > coins.size())
    engine::Debug::LogError(engine::Format("{0} chest rewards for {1} chests; the extra rewards are left out",
                                           amounts.size(), coins.size()),
                            this);
  for (size_t i = 0; i < amounts.size() && i < coins.size(); ++i)
    if (coins[i]) coins[i]->Init(amounts[i], best);
}

void Coin_Gain::Init(int reward, int bestReward) {
  if (CoinsText) CoinsText->text = engine::ToString(reward);
  Reward = reward;
  BestReward = bestReward;
}

// Pays the amount set by Init and turns the chest to its opened look. Disabling the button keeps a
// second press from paying again. The best-reward event goes by value, not by chest: with amounts
// 100, 500 and 500, either of the 500 chests sends it.
void Coin_Gain::EarnCoins() {
  AddToWallet(Reward);
  SetActive(quebox, false);
  if (btn) btn->interactable = false;
  SetActive(Strips, true);
  Haptics::SoftImpact();
  if (sound) sound->Play();
  if (Reward == BestReward) SendPair("Best_reward");
}

void Coin_Gain::CheatCoin() {
  AddToWallet(100000);
  Haptics::SoftImpact();
  if (sound) sound->Play();
}

// ---- BoxSystem

void BoxSystem::TakeKeys(int k) {
  // With 3 keys and k = 1 the count becomes 2 and GKeys[2] is hidden. One call hides one icon
  // whatever k is, so the icons keep step with the count when keys are taken one at a time.
  GBkeys = SaturatingSub(GBkeys, k);
  // The icon at the new count goes, so the last icon goes first.
  if (GBkeys >= 0 && GBkeys < int(GKeys.size()))
    SetActive(GKeys[size_t(GBkeys)], false);
  else
    engine::Debug::LogError(engine::Format("TakeKeys({0}) left {1} keys, which has no key icon", k, GBkeys), this);
  // The last key swaps the coin object for the ad object; Refill reverses these three switches.
  if (GBkeys <= 0) {
    SetActive(coinbutt, false);
    SetActive(adbutt, true);
    SetActive(deadKeys, false);
  }
}

// Grants the same three keys without a video and leaves the video buttons as they are.
void BoxSystem::GiveKeys() { Refill(true); }

void BoxSystem::btnone() {
  SetActive(btnSwapeOne, false);
  SetActive(btnSwapeTwo, true);
}

void BoxSystem::btnLast() { SetActive(btnSwapeTwo, false); }

// Shared path of the three key-video buttons, which differ only in the completion passed in. The
// lambda captures just that member pointer and receives the component as self when the video
// reports its result.
void BoxSystem::Offer(void (BoxSystem::*completion)(bool)) {
  ShowRV("Chest_rv_clicked",
         ForComponent(this, [completion](BoxSystem& self, bool watched) { (self.*completion)(watched); }));
  SendPair("Chest_rv_clicked");
  Haptics::SoftImpact();
}

// The completions go on to their button changes only when this returns true, so an unwatched video
// leaves keys and buttons untouched. Keys are added to the count rather than reset to 3.
bool BoxSystem::Refill(bool watched) {
  if (!watched) {
    SendPair("rewarded_closed_no_reward");
    return false;
  }
  GBkeys = SaturatingAdd(GBkeys, 3);
  SetActive(coinbutt, true);
  SetActive(adbutt, false);
  SetActive(deadKeys, true);
  SetActive(keyOne, true);
  SetActive(keyTwo, true);
  SetActive(keyThree, true);
  return true;
}

// First step of the button sequence: the first button gives way to the second, then KeysTwoRv
// swaps the second for the third, and KeysLastRv leaves the third on.
void BoxSystem::KeysRv(bool watched) {
  if (!Refill(watched)) return;
  btnone();
  SendPair("Chest_room_rv_shown");
}

void BoxSystem::KeysTwoRv(bool watched) {
  if (!Refill(watched)) return;
  SetActive(btnSwapeThree, true);
  SetActive(btnSwapeTwo, false);
  SendPair("Chest_room_rv_shown");
}

void BoxSystem::KeysLastRv(bool watched) {
  if (!Refill(watched)) return;
  SetActive(btnSwapeThree, true);
  SendPair("Chest_room_rv_shown");
}

// ---- Next_Chest_Scene

void Next_Chest_Scene::ChestScene() {
  // The load has to take iLeveltoLoad first, because the field is overwritten below with the
  // active build index, which is also stored as the saved scene.
  engine::SceneManager::LoadScene(iLeveltoLoad);
  const int left = ActiveBuildIndex();
  PlayerPrefs::SetInt(kSavedSceneKey, left);
  iLeveltoLoad = left;
  Haptics::SoftImpact();
  SendPair("level_started");
  SendLevelEvent("level_started", left);
  SendLevelEvent("level_started", playerOnLevel);
}

}  // namespace hushwing::flow

using namespace hushwing::flow;

// Reward and BestReward are not registered here; they get their values from Init at run time.
HUSHWING_COMPONENT(Coin_Gain) {
  type.Field("quebox", &Coin_Gain::quebox)
      .Field("sound", &Coin_Gain::sound)
      .Field("Strips", &Coin_Gain::Strips)
      .Field("btn", &Coin_Gain::btn)
      .Field("CoinsText", &Coin_Gain::CoinsText)
      .Method("EarnCoins", &Coin_Gain::EarnCoins)
      .Method("CheatCoin", &Coin_Gain::CheatCoin);
}
HUSHWING_COMPONENT(RewardController) {
  type.Field("coins", &RewardController::coins).Field("bestText", &RewardController::bestText);
}
// The video buttons are exposed through the ChestKeys methods, which go through Offer. The
// completions are not registered, so a key grant by that route waits for the video's result.
HUSHWING_COMPONENT(BoxSystem) {
  type.Field("GKeys", &BoxSystem::GKeys)
      .Field("GBkeys", &BoxSystem::GBkeys)
      .Field("coinbutt", &BoxSystem::coinbutt)
      .Field("adbutt", &BoxSystem::adbutt)
      .Field("deadKeys", &BoxSystem::deadKeys)
      .Field("keyOne", &BoxSystem::keyOne)
      .Field("keyTwo", &BoxSystem::keyTwo)
      .Field("keyThree", &BoxSystem::keyThree)
      .Field("btnSwapeOne", &BoxSystem::btnSwapeOne)
      .Field("btnSwapeTwo", &BoxSystem::btnSwapeTwo)
      .Field("btnSwapeThree", &BoxSystem::btnSwapeThree)
      .Field("adbtnOne", &BoxSystem::adbtnOne)
      .Field("adbtnTwo", &BoxSystem::adbtnTwo)
      .Field("adbtnThree", &BoxSystem::adbtnThree)
      .Method("TakeKeys", &BoxSystem::TakeKeys)
      .Method("GiveKeys", &BoxSystem::GiveKeys)
      .Method("btnone", &BoxSystem::btnone)
      .Method("btnLast", &BoxSystem::btnLast)
      .Method("ChestKeysRv", &BoxSystem::ChestKeysRv)
      .Method("ChestKeysTwoRv", &BoxSystem::ChestKeysTwoRv)
      .Method("ChestKeysLastRv", &BoxSystem::ChestKeysLastRv);
}
HUSHWING_COMPONENT(Next_Chest_Scene) {
  type.Field("iLeveltoLoad", &Next_Chest_Scene::iLeveltoLoad)
      .Field("playerOnLevel", &Next_Chest_Scene::playerOnLevel)
      .Method("ChestScene", &Next_Chest_Scene::ChestScene);
}
