// The wallet and its counters, coin milestones, the level reward draw, coin pickups, the bonus
// pot and its collect button, and the component that empties the wallet.
//
// Every change of the wallet follows one rule: change CoinManager::numberOfCoins, then store it
// under "NumberOfCoins" at once (StoreWallet).
#pragma once

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/media/animator.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"

namespace hushwing::flow {

// Adds to the wallet (saturating) and stores it.
void AddToWallet(int amount);
void StoreWallet();

class CoinManager : public engine::Behaviour {
 public:
  static inline int numberOfCoins = 0;  // the wallet
  static inline int numberOfMKeys = 0;  // level keys

  engine::Ref<engine::Text> coinText;
  engine::Ref<engine::Text> mkeysText;
  engine::Ref<engine::GameObject> darkerTrue, darkerFalse;
  engine::Ref<engine::GameObject> darkKeyTrue, darkKeyFlase;

  struct Milestone {
    const char* name;  // event name and storage flag
    int coins;         // wallet at least this
  };
  static const std::vector<Milestone>& Milestones();

  void Awake() override;
  void Update() override;

 private:
  void SendCoinMilestones();
};

class CoinBonusManager : public engine::Behaviour {
 public:
  static inline int numberOfBonusCoins = 0;  // the bonus level's pot, not yet credited
  static inline int Levelcoin = 0;           // the wallet as shown during a bonus level

  engine::Ref<engine::Text> coinBonusText;
  engine::Ref<engine::Text> coinBonusUiText;

  void Awake() override;
  void Update() override;
};

// Draws the level's coin reward when created.
class CoinRandom : public engine::Behaviour {
 public:
  void Awake() override;
  std::vector<int> ParseLevelRewardRange(const std::string& text) const;
  // Diagnostic: logs each parsed value of "level_reward_range".
  void GetRewards() const;
};

// A coin pickup of a regular level: credits "bonus_level_coin" to the wallet.
class Coin : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> sparkleObj;
  engine::Ref<engine::GameObject> plusFive;
  void OnTriggerEnter(engine::Collider& other) override;

 protected:
  // Spawns the effects and credits; false when the coin value does not parse (the coin stays).
  bool Collect();
  virtual bool Credit();
  bool collected_ = false;
};

// A coin pickup of a bonus level: the value goes to the pot, credited when the level is left.
class CoinBonus : public Coin {
 protected:
  bool Credit() override;
};

class CoinZero : public engine::Behaviour {
 public:
  void Start() override;
};

// The collect button of the bonus victory panel.
class BonusGain : public engine::Behaviour {
 public:
  int iLeveltoLoad = 0;
  int victoryLevel = 0;
  void bonuscollect();
};

// Markers without behaviour.
class Coin_Manager : public engine::Behaviour {};
class Coin_Button_ui : public engine::Behaviour {};

}  // namespace hushwing::flow
