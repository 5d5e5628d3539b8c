/*
 * Turns a watched rewarded video into its grant: multiplied coins, a skipped level, a restart,
 * shop coins or the plant effect. A press calls ShowRV with a lambda wrapped by ForComponent, and
 * that lambda passes the watched flag to the component's completion. The coin completions work on
 * static values that are not tied to one component, such as the level reward and the bonus pot,
 * and the multiplier ones then load the next scene. MultiplierBar pays nothing itself: it turns
 * elapsed time into a multiplier and fires the event bound to it.
 */
#include "game/flow/reward_videos.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/media/haptics.h"
#include "game/flow/coins.h"
#include "game/flow/counters.h"
#include "game/flow/level_flow.h"
#include "game/flow/services_access.h"
#include "game/shared_keys.h"

namespace hushwing::flow {

using engine::Haptics;
using engine::PlayerPrefs;
using engine::SceneManager;

namespace {
// Returns string literals, so the pointer stays valid for the whole run. 5 has no case of its own
// and shares the default with any other value.
const char* PressTrigger(int k) {
  switch (k) {
    case 2: return "pressTwo";
    case 3: return "pressThree";
    case 4: return "pressFour";
    default: return "pressFive";
  }
}

// Returns void so that a completion can leave with `return NoReward();` in one statement.
void NoReward() { SendPair("rewarded_closed_no_reward"); }

// The multiplier paths end like the continue button, minus its interstitial.
void LeaveAfterMultiplier(int iLeveltoLoad, int victoryLevel) {
  SceneManager::LoadScene(iLeveltoLoad);
  StoreLevelGoneOnTo(iLeveltoLoad);
  PlayerPrefs::SetInt(kSavedSceneKey, ActiveBuildIndex());
  // The analytics provider receives "level_victory" twice: first bare through SendPair, which also
  // reaches attribution, then with the level number as payload.
  SendPair("level_victory");
  SendLevelEvent("level_victory", victoryLevel);
}

// Both the labels and the credits read the amount here, so they use the same parameter. An empty
// result means "change nothing", not zero coins; GetIntParameter has already logged the error
// against `context`.
std::optional<int> MoreCoinsAmount(const engine::Object* context) {
  return GetIntParameter("more_coins_rv_reward", context);
}
}  // namespace

// ---- adCoinGain

void adCoinGain::Offer(int k) {
  // `k` is captured by value because the completion can run long after Offer has returned. With no
  // ads service the completion runs inside this call with false, and the click event below is
  // still sent.
  ShowRV("rv", ForComponent(this, [k](adCoinGain& self, bool watched) { self.Completed(k, watched); }));
  SendPair("rv_button_click");
  Haptics::SoftImpact();
}

// Does all the granting for one multiplier; the Adx methods are thin entries to the same path.
void adCoinGain::Completed(int k, bool watched) {
  if (!watched) return NoReward();
  // The product replaces the shared reward, and that same value is what gets credited below: 40
  // coins at k = 3 become 120, and 120 go to the wallet.
  Sw_Next::randomFinCoin = SaturatingMul(Sw_Next::randomFinCoin, k);
  // x2 to x4 trigger the button animation before the wallet and scene steps, x5 after them.
  if (k != 5) adBtn->SetTrigger(PressTrigger(k));
  SendPair("Desc_RV");
  AddToWallet(Sw_Next::randomFinCoin);
  LeaveAfterMultiplier(iLeveltoLoad, victoryLevel);
  if (k == 5) adBtn->SetTrigger(PressTrigger(k));
}

// ---- BonusAds

void BonusAds::Offer(int k) {
  // The placement differs from adCoinGain's "rv", and "Desc_RV" is also the event name sent once
  // the video was watched.
  ShowRV("Desc_RV", ForComponent(this, [k](BonusAds& self, bool watched) { self.Completed(k, watched); }));
  SendPair("rv_button_click");
  if (k == 5 && sound) sound->Play();
}

void BonusAds::Completed(int k, bool watched) {
  if (!watched) return NoReward();
  // Works on the bonus pot and leaves the level reward alone: a pot of 50 at k = 4 becomes 200,
  // which is then credited.
  CoinBonusManager::numberOfBonusCoins = SaturatingMul(CoinBonusManager::numberOfBonusCoins, k);
  adBtn->SetTrigger(PressTrigger(k));
  AddToWallet(CoinBonusManager::numberOfBonusCoins);
  SendPair("Desc_RV");
  LeaveAfterMultiplier(iLeveltoLoad, victoryLevel);
}

// ---- MultiplierBar

float MultiplierBar::PositionAt(float elapsed) const {
  // A sweep of zero or less would make the division below meaningless, so the pointer rests at the
  // left end.
  if (sweepSeconds <= 0.0f) return 0.0f;
  // Phase runs from 0 to 2 over a full cycle, and its second half is mirrored. With a 1.2 s sweep,
  // 1.8 s gives phase 1.5 and so position 0.5, on the way back.
  const float phase = std::fmod(elapsed / sweepSeconds, 2.0f);  // there and back
  return phase <= 1.0f ? phase : 2.0f - phase;
}

int MultiplierBar::MultiplierAt(float elapsed) const {
  // No segments still yields a valid multiplier, the lowest one.
  if (segments.empty()) return 2;
  const int n = int(segments.size());
  // At the right end the position is exactly 1, which gives index n, one past the last segment, so
  // it is clamped to n - 1. With the seven default segments, position 0.5 gives int(3.5) = 3, the
  // x5 in the middle.
  const int index = std::clamp(int(PositionAt(elapsed) * float(n)), 0, n - 1);
  // Content may hold any number; the clamp keeps the result within the four multipliers that Claim
  // can dispatch.
  return std::clamp(segments[size_t(index)], 2, 5);
}

void MultiplierBar::Update() {
  elapsed_ += engine::Time::deltaTime();
  // The wrap removes whole there-and-back cycles, 2.4 s at the default speed, so the pointer does
  // not jump.
  if (sweepSeconds > 0.0f) elapsed_ = std::fmod(elapsed_, 2.0f * sweepSeconds);  // stays exact over a long wait
  if (pointer) {
    glm::vec3 at = pointer->transform().localPosition();
    // Position 0 to 1 is shifted to be centred on the bar: at the default width x runs from -420
    // to 420. Only x is changed; y and z keep their content values.
    at.x = (PositionAt(elapsed_) - 0.5f) * barWidth;
    pointer->transform().set_localPosition(at);
  }
  if (caption) {
    const int k = Current();
    // `shown_` starts at 0 and a multiplier is at least 2, so the first update with a caption
    // fills it in.
    if (k != shown_) {
      shown_ = k;
      caption->text = "CLAIM x" + engine::ToString(k);
    }
  }
}

// Reads the same `elapsed_` that the last Update used for pointer and caption, so the press claims
// what the player saw. The sweep goes on afterwards, but the chosen event has already fixed the
// multiplier.
void MultiplierBar::Claim() {
  switch (Current()) {
    case 2: onX2.Invoke(); break;
    case 3: onX3.Invoke(); break;
    case 4: onX4.Invoke(); break;
    // MultiplierAt clamps to 2 to 5, so only 5 arrives here.
    default: onX5.Invoke(); break;
  }
}

// ---- Retry_Revive

void Retry_Revive::restartCurrentScene() {
  ShowRV("rv", ForComponent(this, [](Retry_Revive& self, bool watched) { self.Skip(watched); }));
  SendPair("rv_button_click");
  Haptics::SoftImpact();
}

// Loads the next level rather than the current one, despite the name of the method that offers it.
// An unwatched video ends quietly here, without the no-reward event the other completions send.
void Retry_Revive::Skip(bool watched) {
  if (!watched) return;
  SceneManager::LoadScene(iLeveltoLoad);
  StoreLevelGoneOnTo(iLeveltoLoad);
  // The raised number is stored under "NumberOfLevel", which the shop compares to decide whether
  // its coin video is offered again.
  Sw_Next::levelNumber = SaturatingAdd(Sw_Next::levelNumber, 1);
  PlayerPrefs::SetInt("NumberOfLevel", Sw_Next::levelNumber);
  SendPair("Skip level RV");
  CountLevelForMilestones();
}

// ---- RVs

void RVs::Awake() {
  // Without a readable amount the label keeps the text it has from content.
  if (!text) return;
  if (std::optional<int> amount = MoreCoinsAmount(this)) text->text = engine::ToString(*amount);
}

void RVs::ReviveRv() {
  ShowRV("Revive_RV", ForComponent(this, [](RVs& self, bool watched) { self.RerviveRestart(watched); }));
  Haptics::SoftImpact();
}

// The restart is the whole grant; no coins or counters change here.
void RVs::RerviveRestart(bool watched) {
  if (!watched) return NoReward();
  RestartActiveScene();
  SendPair("Revive RV");
}

void RVs::ShopAd() {
  ShowRV("rv", ForComponent(this, [](RVs& self, bool watched) { self.shopGain(watched); }));
  Haptics::SoftImpact();
}

void RVs::shopGain(bool watched) {
  if (!watched) return NoReward();
  std::optional<int> amount = MoreCoinsAmount(this);
  // Without an amount nothing is credited, and the button stays usable since the lines below are
  // skipped.
  if (!amount) return;
  AddToWallet(*amount);
  SendPair("GetMoreCoins_shopRV");
  // Written after the credit, so the label is taken from the wallet value that follows it.
  if (userCoins) userCoins->text = engine::ToString(CoinManager::numberOfCoins);
  if (btn) btn->interactable = false;  // once per scene visit
}

void RVs::ChestKeysRv() {
  ShowRV("Chest_rv_clicked", ForComponent(this, [](RVs& self, bool watched) { self.KeysRv(watched); }));
  SendPair("Chest_rv_clicked");
  Haptics::SoftImpact();
}

// Only reports the outcome; no keys are granted here.
void RVs::KeysRv(bool watched) { watched ? SendPair("Chest_room_rv_shown") : NoReward(); }

// ---- rvadcoin

void rvadcoin::Awake() {
  if (std::optional<int> amount = MoreCoinsAmount(this)) engine::Debug::Log(engine::ToString(*amount));
}

void rvadcoin::RewardCoins() {
  // The parameter is read again at each call, not kept from Awake.
  if (std::optional<int> amount = MoreCoinsAmount(this)) AddToWallet(*amount);
}

// ---- Disguise offers

void Ui_PlantAd::Awake() {
  // The network is checked once, on waking; a connection gained or lost later does not change the
  // button.
  if (PlantButton) PlantButton->interactable = NetworkReachable();
}

void Ui_PlantAd::PlantBtn() {
  ShowRV("Invisible_RV", ForComponent(this, [](Ui_PlantAd& self, bool watched) { self.PlantAd(watched); }));
  Haptics::SoftImpact();
}

void Ui_PlantAd::PlantAd(bool watched) {
  if (!watched) return NoReward();
  // `plantActive` has to be set in content, unlike the optional objects below, which are tested
  // first.
  plantActive->SetTrigger("plantEnable");
  if (plantBtnUi) plantBtnUi->SetActive(false);
  if (sparkle) sparkle->SetActive(true);
  SendPair("Invisible_RV");
}

void Ui_PlantAdKey::Awake() {
  if (PlantButton) PlantButton->interactable = NetworkReachable();
}

// Haptics and sound play here on the press and again in PlantAd when the video was watched.
void Ui_PlantAdKey::plantBtn() {
  ShowRV("Invisible_RV", ForComponent(this, [](Ui_PlantAdKey& self, bool watched) { self.PlantAd(watched); }));
  Haptics::SoftImpact();
  if (sound) sound->Play();
}

void Ui_PlantAdKey::PlantAd(bool watched) {
  if (!watched) return NoReward();
  plantActive->SetTrigger("plantEnable");
  // What this variant adds to Ui_PlantAd: a second animator is triggered and `TriggerPlant` is
  // switched on. `plantKey` must be set, as `plantActive` must.
  plantKey->SetTrigger("plantkey");
  if (TriggerPlant) TriggerPlant->SetActive(true);
  if (sparkle) sparkle->SetActive(true);
  if (plantBtnUi) plantBtnUi->SetActive(false);
  Haptics::SoftImpact();
  if (sound) sound->Play();
  SendPair("Invisible_RV");
}

}  // namespace hushwing::flow

using namespace hushwing::flow;

// Only the offers are registered as methods. The completions are reached through the lambda that
// Offer passes to ShowRV.
HUSHWING_COMPONENT(adCoinGain) {
  type.Field("adBtn", &adCoinGain::adBtn)
      .Field("adSetBtn", &adCoinGain::adSetBtn)
      .Field("disBtn", &adCoinGain::disBtn)
      .Field("iLeveltoLoad", &adCoinGain::iLeveltoLoad)
      .Field("victoryLevel", &adCoinGain::victoryLevel)
      .Method("Coin_x2", &adCoinGain::Coin_x2)
      .Method("Coin_x3", &adCoinGain::Coin_x3)
      .Method("Coin_x4", &adCoinGain::Coin_x4)
      .Method("Coin_x5", &adCoinGain::Coin_x5);
}
HUSHWING_COMPONENT(BonusAds) {
  type.Field("adBtn", &BonusAds::adBtn)
      .Field("sound", &BonusAds::sound)
      .Field("iLeveltoLoad", &BonusAds::iLeveltoLoad)
      .Field("victoryLevel", &BonusAds::victoryLevel)
      .Method("Coin_x2", &BonusAds::Coin_x2)
      .Method("Coin_x3", &BonusAds::Coin_x3)
      .Method("Coin_x4", &BonusAds::Coin_x4)
      .Method("Coin_x5", &BonusAds::Coin_x5);
}
// `elapsed_` and `shown_` are left out, as they are running state that starts from zero.
HUSHWING_COMPONENT(MultiplierBar) {
  type.Field("pointer", &MultiplierBar::pointer)
      .Field("caption", &MultiplierBar::caption)
      .Field("segments", &MultiplierBar::segments)
      .Field("barWidth", &MultiplierBar::barWidth)
      .Field("sweepSeconds", &MultiplierBar::sweepSeconds)
      .Field("onX2", &MultiplierBar::onX2)
      .Field("onX3", &MultiplierBar::onX3)
      .Field("onX4", &MultiplierBar::onX4)
      .Field("onX5", &MultiplierBar::onX5)
      .Method("Claim", &MultiplierBar::Claim);
}
HUSHWING_COMPONENT(Retry_Revive) {
  type.Field("iLeveltoLoad", &Retry_Revive::iLeveltoLoad)
      .Field("skipBtn", &Retry_Revive::skipBtn)
      .Method("restartCurrentScene", &Retry_Revive::restartCurrentScene);
}
HUSHWING_COMPONENT(RVs) {
  type.Field("btn", &RVs::btn)
      .Field("text", &RVs::text)
      .Field("userCoins", &RVs::userCoins)
      .Method("ReviveRv", &RVs::ReviveRv)
      .Method("ShopAd", &RVs::ShopAd)
      .Method("ChestKeysRv", &RVs::ChestKeysRv);
}
HUSHWING_COMPONENT(rvadcoin) { type.Method("RewardCoins", &rvadcoin::RewardCoins); }
HUSHWING_COMPONENT(Ui_PlantAd) {
  type.Field("plantActive", &Ui_PlantAd::plantActive)
      .Field("plantBtnUi", &Ui_PlantAd::plantBtnUi)
      .Field("PlantButton", &Ui_PlantAd::PlantButton)
      .Field("sparkle", &Ui_PlantAd::sparkle)
      .Field("sound", &Ui_PlantAd::sound)
      .Method("PlantBtn", &Ui_PlantAd::PlantBtn);
}
HUSHWING_COMPONENT(Ui_PlantAdKey) {
  type.Field("plantActive", &Ui_PlantAdKey::plantActive)
      .Field("plantBtnUi", &Ui_PlantAdKey::plantBtnUi)
      .Field("PlantButton", &Ui_PlantAdKey::PlantButton)
      .Field("sparkle", &Ui_PlantAdKey::sparkle)
      .Field("sound", &Ui_PlantAdKey::sound)
      .Field("plantKey", &Ui_PlantAdKey::plantKey)
      .Field("TriggerPlant", &Ui_PlantAdKey::TriggerPlant)
      .Method("plantBtn", &Ui_PlantAdKey::plantBtn);
}
