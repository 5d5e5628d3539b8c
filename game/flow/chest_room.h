// The chest room: closed chests hiding coin amounts from a remote list in random order, chest
// keys spent one per chest and refilled by key videos, and the button that enters the room.
#pragma once

#include <vector>

#include "engine/core/world.h"
#include "engine/media/audio.h"
#include "engine/ui/ui.h"

namespace hushwing::flow {

// One chest.
class Coin_Gain : public engine::Behaviour {
 public:
  int Reward = 0;
  int BestReward = 0;
  engine::Ref<engine::GameObject> quebox;
  engine::Ref<engine::AudioSource> sound;
  engine::Ref<engine::GameObject> Strips;
  engine::Ref<engine::Button> btn;
  engine::Ref<engine::Text> CoinsText;

  void Init(int reward, int bestReward);
  void EarnCoins();
  void CheatCoin();
};

// Deals the amounts to the chests when the room opens.
class RewardController : public engine::Behaviour {
 public:
  std::vector<engine::Ref<Coin_Gain>> coins;
  engine::Ref<engine::Text> bestText;
  void Awake() override;
};

// The room's chest keys and the three key-video buttons.
class BoxSystem : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::GameObject>> GKeys;
  int GBkeys = 3;
  engine::Ref<engine::GameObject> coinbutt, adbutt, deadKeys;
  engine::Ref<engine::GameObject> keyOne, keyTwo, keyThree;
  engine::Ref<engine::GameObject> btnSwapeOne, btnSwapeTwo, btnSwapeThree;
  engine::Ref<engine::Button> adbtnOne, adbtnTwo, adbtnThree;  // not read

  void TakeKeys(int k);
  void GiveKeys();
  void btnone();
  void btnLast();
  void ChestKeysRv() { Offer(&BoxSystem::KeysRv); }
  void ChestKeysTwoRv() { Offer(&BoxSystem::KeysTwoRv); }
  void ChestKeysLastRv() { Offer(&BoxSystem::KeysLastRv); }
  void KeysRv(bool watched);
  void KeysTwoRv(bool watched);
  void KeysLastRv(bool watched);

 private:
  void Offer(void (BoxSystem::*completion)(bool));
  // The grant of a watched key video; true when watched.
  bool Refill(bool watched);
};

// The chest-room button of a level.
class Next_Chest_Scene : public engine::Behaviour {
 public:
  int iLeveltoLoad = 0;
  int playerOnLevel = 0;
  void ChestScene();
};

}  // namespace hushwing::flow
