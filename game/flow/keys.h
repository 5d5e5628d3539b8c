// The other key counters: level keys picked up in levels and spent on key models, box keys added
// by the box room, the persistent box-key purse and the two box lists.
#pragma once

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/media/animator.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/flow/records.h"
#include "engine/core/world.h"

namespace hushwing::flow {

struct MysKeysBlueprint {
  std::string myname;  // preferences key of the unlock flag
  int myindex = 0;     // not read
  int keyprice = 0;    // level keys; 0 means free
  bool iskeyUnlocked = false;

  template <typename Self, typename Visit>
  static void VisitFields(Self& self, Visit&& visit) {
    visit("myname", self.myname);
    visit("myindex", self.myindex);
    visit("keyprice", self.keyprice);
    visit("iskeyUnlocked", self.iskeyUnlocked);
  }
};

// A level-key pickup.
class MysKey : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> not_;  // "not" in content: the HUD icon without a key
  engine::Ref<engine::GameObject> notKey;
  engine::Ref<engine::GameObject> sparkleObj;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  bool taken_ = false;
};

// Key models unlocked with level keys.
class MysKyeManager : public engine::Behaviour {
 public:
  int currentMyskeysIndex = 0;
  std::vector<engine::Ref<engine::GameObject>> mkeysModels;
  std::vector<MysKeysBlueprint> mkeys;
  engine::Ref<engine::Button> keyButton;
  engine::Ref<engine::GameObject> alert;
  engine::Ref<engine::Text> keysText;
  engine::Ref<engine::Animator> alerto;

  void Awake() override;
  void UpdateKeyUI();
  void UnlockedKeys();

 private:
  MysKeysBlueprint* Current();
};

class MsKeyCollector : public engine::Behaviour {
 public:
  int currentMyskeysIndex = 0;
  std::vector<engine::Ref<engine::GameObject>> mkeysModels;
  void Start() override;
};

class BoxKeysControll : public engine::Behaviour {
 public:
  static inline int boxkeys = 0;
  engine::Ref<engine::Text> BkeysText;
  void Awake() override;
  void Update() override;
};

// Seven box keys each time the box room opens, added to the stored count whichever object of the
// room loads first.
class BoxRoomScene : public engine::Behaviour {
 public:
  void Awake() override;
};

// The persistent in-memory box-key purse (never stored).
class BoxRoof : public engine::Behaviour {
 public:
  int BoxKeys = 0;
  static BoxRoof* Instance() { return instance.get(); }
  void Awake() override;
  bool HasEnoughBoxKeys(int amount) const { return BoxKeys >= amount; }
  void UseBoxKeys(int amount);

 private:
  static inline engine::Ref<BoxRoof> instance;
  static inline const bool kForgetAtReset = engine::ResetWithWorld([] { instance = nullptr; });
};

// The box list, paid from the purse.
class Shop : public engine::Behaviour {
 public:
  struct ShopItem {
    std::string Image;  // picture name
    int Price = 0;
    bool IsPurchased = false;

    template <typename Self, typename Visit>
    static void VisitFields(Self& self, Visit&& visit) {
      visit("Image", self.Image);
      visit("Price", self.Price);
      visit("IsPurchased", self.IsPurchased);
    }
  };

  std::vector<ShopItem> ShopItemsList;
  engine::Ref<engine::GameObject> ItemTemplate;
  engine::Ref<engine::GameObject> g;
  engine::Ref<engine::GameObject> ShopScrollView;
  engine::Ref<engine::Button> buyBtn;
  engine::Ref<engine::Text> purseText;  // optional: the keys OPEN spends, so the player sees what they hold

  void Start() override;
  void Update() override;
  void OnShopItemBtnClicked(int index);
};

// The unpaid variant: entries are taken without spending anything.
class BoxKeyManager : public engine::Behaviour {
 public:
  struct BoxItem {
    int Price = 0;
    bool IsPurchased = false;

    template <typename Self, typename Visit>
    static void VisitFields(Self& self, Visit&& visit) {
      visit("Price", self.Price);
      visit("IsPurchased", self.IsPurchased);
    }
  };

  std::vector<BoxItem> BoxItemsList;
  engine::Ref<engine::GameObject> ItemTemplate;
  engine::Ref<engine::GameObject> itemTemplate;
  engine::Ref<engine::GameObject> g;
  engine::Ref<engine::Button> buyBtn;
  engine::Ref<engine::GameObject> BoxScrollView;

  void Start() override;
  void OnShopItemBtnClicked(int index);
};

}  // namespace hushwing::flow

template <>
struct engine::FieldTraits<hushwing::flow::MysKeysBlueprint>
    : hushwing::flow::RecordTraits<hushwing::flow::MysKeysBlueprint> {};
template <>
struct engine::FieldTraits<hushwing::flow::Shop::ShopItem>
    : hushwing::flow::RecordTraits<hushwing::flow::Shop::ShopItem> {};
template <>
struct engine::FieldTraits<hushwing::flow::BoxKeyManager::BoxItem>
    : hushwing::flow::RecordTraits<hushwing::flow::BoxKeyManager::BoxItem> {};
