// The rewarded-video offers: victory and bonus multipliers, skip, revive, more coins, the
// chest-key report and the disguise power-up. Each press hands the facade a one-shot completion;
// what the completion grants depends on whether the video was watched.
#pragma once

#include "engine/core/world.h"
#include "engine/media/animator.h"
#include "engine/media/audio.h"
#include "engine/ui/ui.h"

#include <vector>

namespace hushwing::flow {

// Victory panel multipliers: the level reward times k, without an interstitial.
class adCoinGain : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> adBtn;
  engine::Ref<engine::GameObject> adSetBtn, disBtn;  // not read
  int iLeveltoLoad = 0;
  int victoryLevel = 0;

  void Coin_x2() { Offer(2); }
  void Coin_x3() { Offer(3); }
  void Coin_x4() { Offer(4); }
  void Coin_x5() { Offer(5); }
  void Adx2(bool watched) { Completed(2, watched); }
  void Adx3(bool watched) { Completed(3, watched); }
  void Adx4(bool watched) { Completed(4, watched); }
  void Adx5(bool watched) { Completed(5, watched); }

 private:
  void Offer(int k);
  void Completed(int k, bool watched);
};

// Bonus victory panel multipliers: the bonus pot times k.
class BonusAds : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> adBtn;
  engine::Ref<engine::AudioSource> sound;
  int iLeveltoLoad = 0;
  int victoryLevel = 0;

  void Coin_x2() { Offer(2); }
  void Coin_x3() { Offer(3); }
  void Coin_x4() { Offer(4); }
  void Coin_x5() { Offer(5); }
  void Adx2(bool watched) { Completed(2, watched); }
  void Adx3(bool watched) { Completed(3, watched); }
  void Adx4(bool watched) { Completed(4, watched); }
  void Adx5(bool watched) { Completed(5, watched); }

 private:
  void Offer(int k);
  void Completed(int k, bool watched);
};

// One video button for the multipliers: a pointer sweeps to and fro over segments (x2 ... x5 and
// back) and the press claims the one under it, so the reward depends on the player's timing.
// `onX2` ... `onX5` are bound in content to the multiplier offer of the panel.
class MultiplierBar : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> pointer;  // moved along x across `barWidth`, centred on the bar
  engine::Ref<engine::Text> caption;        // "CLAIM x3"
  std::vector<int> segments{2, 3, 4, 5, 4, 3, 2};
  float barWidth = 840.0f;   // reference pixels
  float sweepSeconds = 1.2f;  // one pass from end to end
  engine::PersistentEvent onX2, onX3, onX4, onX5;

  void Update() override;
  void Claim();
  // The multiplier under the pointer `elapsed` seconds after the panel came up.
  int MultiplierAt(float elapsed) const;
  int Current() const { return MultiplierAt(elapsed_); }

 private:
  // 0 at the left end, 1 at the right end.
  float PositionAt(float elapsed) const;
  float elapsed_ = 0.0f;
  int shown_ = 0;  // the multiplier the caption shows, so its text is set only on a change
};

// The defeat panel's skip offer.
class Retry_Revive : public engine::Behaviour {
 public:
  int iLeveltoLoad = 0;
  engine::Ref<engine::Button> skipBtn;  // not read

  void restartCurrentScene();
  void Skip(bool watched);
};

// Revive, more coins and the chest-key report.
class RVs : public engine::Behaviour {
 public:
  engine::Ref<engine::Button> btn;
  engine::Ref<engine::Text> text;  // optional
  engine::Ref<engine::Text> userCoins;

  void Awake() override;
  void ReviveRv();
  void RerviveRestart(bool watched);
  void ShopAd();
  void shopGain(bool watched);
  void ChestKeysRv();
  void KeysRv(bool watched);
};

// Credits the more-coins amount without a video.
class rvadcoin : public engine::Behaviour {
 public:
  void Awake() override;
  void RewardCoins();
};

class Ui_PlantAd : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> plantActive;
  engine::Ref<engine::GameObject> plantBtnUi;
  engine::Ref<engine::Button> PlantButton;
  engine::Ref<engine::GameObject> sparkle;
  engine::Ref<engine::AudioSource> sound;  // not played by this variant

  void Awake() override;
  void PlantBtn();
  void PlantAd(bool watched);
};

class Ui_PlantAdKey : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> plantActive;
  engine::Ref<engine::GameObject> plantBtnUi;
  engine::Ref<engine::Button> PlantButton;
  engine::Ref<engine::GameObject> sparkle;
  engine::Ref<engine::AudioSource> sound;
  engine::Ref<engine::Animator> plantKey;
  engine::Ref<engine::GameObject> TriggerPlant;

  void Awake() override;
  void plantBtn();
  void PlantAd(bool watched);
};

// Runs `completion` on the component when the facade reports, unless the component is gone by
// then (its scene was left while the video played).
template <typename T, typename Fn>
auto ForComponent(T* component, Fn completion) {
  return [self = engine::Ref<T>(component), completion](bool watched) {
    if (T* live = self.get()) completion(*live, watched);
  };
}

}  // namespace hushwing::flow
