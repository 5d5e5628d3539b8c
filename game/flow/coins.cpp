/*
 * Keeps the coin wallet in static counters backed by PlayerPrefs and moves coins into it from
 * pickups and the bonus pot. CoinManager::Awake loads the stored amounts, and its Update copies
 * them to the screen and looks for newly reached milestones, so code that pays coins need not
 * notify it. A touched pickup runs OnTriggerEnter, Collect and then the virtual Credit: Coin pays
 * the wallet at once, while CoinBonus fills a pot that BonusGain::bonuscollect pays in later.
 * CoinRandom separately draws the level reward and leaves it for Sw_Next.
 */
#include "game/flow/coins.h"

#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "game/flow/counters.h"
#include "game/flow/level_flow.h"
#include "game/flow/remote_values.h"
#include "game/flow/services_access.h"
#include "game/shared_keys.h"

namespace hushwing::flow {

using engine::PlayerPrefs;

namespace {
// The counters are static, so they outlive the components that use them and need an explicit
// reset. The constant exists for its initialiser, which registers the lambda at program start.
// Stored preferences are not touched.
const bool kReset = engine::ResetWithWorld([] {
  CoinManager::numberOfCoins = 0;
  CoinManager::numberOfMKeys = 0;
  CoinBonusManager::numberOfBonusCoins = 0;
  CoinBonusManager::Levelcoin = 0;
});

void SetActive(const engine::Ref<engine::GameObject>& object, bool on) {
  if (object) object->SetActive(on);
}
}  // namespace

void StoreWallet() { PlayerPrefs::SetInt(kNumberOfCoinsKey, CoinManager::numberOfCoins); }

// The sum is held at the int limits: 2147483600 plus 100 gives 2147483647. A negative amount takes
// coins away, with no floor at zero.
void AddToWallet(int amount) {
  CoinManager::numberOfCoins = SaturatingAdd(CoinManager::numberOfCoins, amount);
  StoreWallet();
}

// ---- CoinManager

const std::vector<CoinManager::Milestone>& CoinManager::Milestones() {
  // Each name is also the key of the stored "already sent" flag, so renaming an entry makes its
  // event go out again for players who have already passed it. Entries are tested independently,
  // so their order sets only the order of sending.
  static const std::vector<Milestone> table = {
      {"Collect_1k_coins", 1000},     {"Collect_10k_coins", 10000},   {"Collect_20k_coins", 20000},
      {"Collect_30k_coins", 30000},   {"Collect_40k_coins", 40000},   {"Collect_50k_coins", 50000},
      {"Collect_70k_coins", 70000},   {"Collect_100k_coins", 100000}, {"Collect_300k_coins", 300000},
      {"Collect_500k_coins", 500000},
  };
  return table;
}

void CoinManager::Awake() {
  numberOfCoins = PlayerPrefs::GetInt(kNumberOfCoinsKey, 0);
  numberOfMKeys = PlayerPrefs::GetInt("NumberOfMysKeys", 0);
}

void CoinManager::Update() {
  if (coinText) coinText->text = engine::ToString(numberOfCoins);
  if (mkeysText) mkeysText->text = engine::ToString(numberOfMKeys);
  // The wide backgrounds, once switched on, stay for the rest of the scene.
  if (numberOfCoins > 10000) {
    // The limit is strict: at exactly 10000 coins the narrow background stays, at 10001 it
    // changes. Keys work the same way at 100 and 101.
    SetActive(darkerFalse, false);
    SetActive(darkerTrue, true);
  }
  if (numberOfMKeys > 100) {
    SetActive(darkKeyFlase, false);
    SetActive(darkKeyTrue, true);
  }
  SendCoinMilestones();
}

// Runs each frame, and the stored flag keeps an event from repeating, even after coins are spent
// and earned again. A jump from 900 to 20500 coins sends the 1k, 10k and 20k events in one pass
// and nothing on the next.
void CoinManager::SendCoinMilestones() {
  for (const Milestone& m : Milestones()) {
    if (numberOfCoins < m.coins || GetStoredInt(m.name, 0) != 0) continue;
    SetStoredInt(m.name, 1);
    SendPair(m.name);
  }
}

// ---- CoinBonusManager

void CoinBonusManager::Awake() {
  // The pot starts empty, while the displayed total starts from the stored wallet. Reading the
  // preference instead of numberOfCoins means this does not depend on CoinManager::Awake having
  // run first.
  numberOfBonusCoins = 0;
  Levelcoin = PlayerPrefs::GetInt(kNumberOfCoinsKey, 0);
}

void CoinBonusManager::Update() {
  if (coinBonusText) coinBonusText->text = engine::ToString(Levelcoin);
  if (coinBonusUiText) coinBonusUiText->text = engine::ToString(numberOfBonusCoins);
}

// ---- CoinRandom

std::vector<int> CoinRandom::ParseLevelRewardRange(const std::string& text) const { return ParseIntList(text, this); }

// The first two values are the bounds and further ones are ignored: 10 and 20 draw a reward from
// 10 to 19. The result goes both to the static that Sw_Next holds and to storage.
void CoinRandom::Awake() {
  std::vector<int> range = ParseLevelRewardRange(GetParameter("level_reward_range"));
  if (range.size() < 2) return;  // no draw: the previous reward stays
  const int low = range[0], high = range[1];
  const int reward = engine::Random::Range(low, high);  // high is exclusive; equal bounds give low
  Sw_Next::randomFinCoin = reward;
  PlayerPrefs::SetInt("LevelCoin", reward);
}

void CoinRandom::GetRewards() const {
  for (int value : ParseLevelRewardRange(GetParameter("level_reward_range")))
    engine::Debug::Log(engine::ToString(value));
}

// ---- Coin, CoinBonus

void Coin::OnTriggerEnter(engine::Collider& other) {
  // The flag stops a second trigger from paying again before the object is gone. It is set only
  // after a successful credit, so a coin whose value did not parse can be tried again on a later
  // touch.
  if (collected_ || !other.CompareTag(kPlayerTag)) return;
  if (Collect()) {
    collected_ = true;
    engine::Destroy(gameObject());
  }
}

// Shared by both pickup kinds; the virtual Credit at the end decides where the value goes.
bool Coin::Collect() {
  const glm::vec3 at = transform().position();
  const glm::quat turn = transform().rotation();
  if (sparkleObj) engine::Instantiate(*sparkleObj, at, turn);
  if (plusFive) engine::Instantiate(*plusFive, at, turn);
  return Credit();
}

bool Coin::Credit() {
  std::optional<int> value = GetIntParameter("bonus_level_coin", this);
  if (!value) return false;
  AddToWallet(*value);
  return true;
}

// The wallet stays unchanged during the bonus level. With 200 coins and three pickups worth 5, the
// pot holds 15 and Levelcoin shows 215, while numberOfCoins remains 200 until bonuscollect adds
// the pot.
bool CoinBonus::Credit() {
  // Read separately for each counter, as the two counters are fed independently.
  std::optional<int> pot = GetIntParameter("bonus_level_coin", this);
  if (!pot) return false;
  CoinBonusManager::numberOfBonusCoins = SaturatingAdd(CoinBonusManager::numberOfBonusCoins, *pot);
  std::optional<int> shown = GetIntParameter("bonus_level_coin", this);
  if (!shown) return false;
  CoinBonusManager::Levelcoin = SaturatingAdd(CoinBonusManager::Levelcoin, *shown);
  return true;
}

// ---- CoinZero, BonusGain

void CoinZero::Start() {
  // Memory and storage are cleared together; otherwise the next CoinManager::Awake would load the
  // old amount back.
  CoinManager::numberOfCoins = 0;
  StoreWallet();
}

// Credits and stores the pot before asking for the next scene. The level gone on to is recorded
// from iLeveltoLoad, whereas the saved scene is the active index read after the load call.
void BonusGain::bonuscollect() {
  ShowInter();
  AddToWallet(CoinBonusManager::numberOfBonusCoins);
  engine::SceneManager::LoadScene(iLeveltoLoad);
  StoreLevelGoneOnTo(iLeveltoLoad);
  PlayerPrefs::SetInt(kSavedSceneKey, engine::SceneManager::GetActiveScene().buildIndex);
  SendLevelEvent("level_victory", victoryLevel);
}

}  // namespace hushwing::flow

using namespace hushwing::flow;

HUSHWING_COMPONENT(CoinManager) {
  type.Field("coinText", &CoinManager::coinText)
      .Field("mkeysText", &CoinManager::mkeysText)
      .Field("darkerTrue", &CoinManager::darkerTrue)
      .Field("darkerFalse", &CoinManager::darkerFalse)
      .Field("darkKeyTrue", &CoinManager::darkKeyTrue)
      .Field("darkKeyFlase", &CoinManager::darkKeyFlase);
}
HUSHWING_COMPONENT(CoinBonusManager) {
  type.Field("coinBonusText", &CoinBonusManager::coinBonusText)
      .Field("coinBonusUiText", &CoinBonusManager::coinBonusUiText);
}
HUSHWING_COMPONENT(CoinRandom) {}
HUSHWING_COMPONENT(Coin) { type.Field("sparkleObj", &Coin::sparkleObj).Field("plusFive", &Coin::plusFive); }
// CoinBonus declares no fields of its own; sparkleObj and plusFive come from Coin's registration.
HUSHWING_COMPONENT(CoinBonus) { type.Inherit<Coin>(); }
HUSHWING_COMPONENT(CoinZero) {}
HUSHWING_COMPONENT(BonusGain) {
  type.Field("iLeveltoLoad", &BonusGain::iLeveltoLoad)
      .Field("victoryLevel", &BonusGain::victoryLevel)
      .Method("bonuscollect", &BonusGain::bonuscollect);
}
HUSHWING_COMPONENT(Coin_Manager) {}
HUSHWING_COMPONENT(Coin_Button_ui) {}
