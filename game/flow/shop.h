// The character shop: browse the bird models, buy locked ones for coins, select an unlocked one;
// the button that opens the shop, the model a level's hero wears, its walk animation and a
// model cycler.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/media/animator.h"
#include "engine/media/audio.h"
#include "engine/ui/ui.h"
#include "game/flow/records.h"

namespace hushwing::gameplay {
class Player;
}

namespace hushwing::flow {

struct ChickBlueprint {
  std::string name;  // preferences key of the unlock flag
  int index = 0;     // not read
  int price = 0;     // coins; 0 means free
  bool isUnlocked = false;

  template <typename Self, typename Visit>
  static void VisitFields(Self& self, Visit&& visit) {
    visit("name", self.name);
    visit("index", self.index);
    visit("price", self.price);
    visit("isUnlocked", self.isUnlocked);
  }
};

// Switches every model off and the one at `index` on. An index the list does not have (a
// selection stored by a build with a longer list) falls back to 0, with an error logged.
int ShowOnlyModel(const std::vector<engine::Ref<engine::GameObject>>& models, int index, const engine::Object* context);

class ShopManager : public engine::Behaviour {
 public:
  engine::Ref<engine::Button> btn;  // the coin video's button: pressable while the video is on offer
  engine::Ref<engine::Text> text;   // optional: enables the coin-video label
  engine::Ref<engine::Text> btext;
  int iLeveltoLoad = 0;  // not read
  int currentChickIndex = 0;
  std::vector<engine::Ref<engine::GameObject>> chickModels;
  std::vector<ChickBlueprint> chickz;
  engine::Ref<engine::Button> buyButton;
  engine::Ref<engine::Button> playButton;
  engine::Ref<engine::AudioSource> sound;
  engine::Ref<engine::AudioSource> buysound;
  engine::Ref<engine::Text> coinsText;
  engine::Ref<engine::Button> locking;
  engine::Ref<engine::GameObject> sparkleObj;
  engine::Ref<engine::Animator> noCoin;

  void Awake() override;
  void Update() override;

  void ChangeNext();
  void ChangePrevious();
  void UnlockChick();
  void ShopAd();
  void shopGain(bool watched);
  void noCoinBtn();

  std::vector<int> GetPrices() const;
  std::vector<int> ParsePriceRewardRange(const std::string& text) const;
  std::optional<int> Get_Coins_RV_Reward() const;
  // The coin video pays once per level won: it is on offer again once "NumberOfLevel" has passed
  // the count stored when it was last watched, so no loop through the shop beats playing.
  static bool CoinVideoOffered();

 private:
  ChickBlueprint* Current();
  void Browse(int step);
  void UpdateButtons();
};

// The shop button of a level.
class _ShopButton : public engine::Behaviour {
 public:
  int ShoptoLoad = 0;
  void Shop();
};

// The model every player owns from the start: its unlock flag is set, once, when the shop opens, so
// the bird the hero wears before any purchase shows as owned rather than for sale. Placed before
// the ShopManager, which reads the flags when it is created.
class StarterChick : public engine::Behaviour {
 public:
  std::string unlockKey;  // the catalogue entry's `name`
  void Awake() override;
};

// Shows the selected model on a level's hero.
class ChickSelector : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::GameObject>> chicks;
  int currentChickIndex = 0;
  void Awake() override;
};

// Drives the model's walk animation from the stick.
class _ChickPay : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> animator;
  std::unique_ptr<gameplay::Player> playerInput;

  _ChickPay();
  ~_ChickPay() override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
};

// What the shop tells of the bird on show: its name, whether it is owned or what it costs, and
// its portrait in the bird's own colour. Names and colours are listed by model index; a bird
// without a name shows its catalogue name.
class ShopCard : public engine::Behaviour {
 public:
  engine::Ref<ShopManager> shop;
  engine::Ref<engine::Text> nameText;
  engine::Ref<engine::Text> stateText;
  engine::Ref<engine::Image> portrait;
  std::vector<std::string> names;
  std::vector<engine::Color> colors;

  void LateUpdate() override;
  // "WEARING" for the owned bird the hero wears (browsing to an owned bird picks it), "OWNED" for
  // another owned one; or the price, and how many coins are missing when the wallet falls short.
  static std::string StateLine(const ChickBlueprint& chick, int wallet, bool worn);
};

class Chicksho : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::GameObject>> carModel;
  int currentCarIndex = 0;
  void Start() override;
  void ChangeNext();
};

}  // namespace hushwing::flow

template <>
struct engine::FieldTraits<hushwing::flow::ChickBlueprint>
    : hushwing::flow::RecordTraits<hushwing::flow::ChickBlueprint> {};
