/*
 * Carries the player from level start through exits to the next, retried or saved scene. Starting
 * play stores the active build index, and the return components read it back to reopen that scene.
 * An exit reacts once to the player and brings up its panel; Next_scene::Next later pays the
 * reward and loads the next level. A retry leaves its build index in restartedScene, so the
 * reloaded level can skip its start panel. Level counts are kept in static members that mirror
 * preferences and are cleared when the world resets.
 */
#include "game/flow/level_flow.h"

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "game/flow/coins.h"
#include "game/flow/counters.h"
#include "game/flow/keys.h"
#include "game/flow/milestones.h"
#include "game/flow/rate_us.h"
#include "game/flow/services_access.h"
#include "game/shared_keys.h"

namespace hushwing::flow {

using engine::PlayerPrefs;
using engine::SceneManager;

namespace {
// The build index a retry or revive reloads, until that scene's start panel has begun play.
int restartedScene = -1;

// These values are static and survive scene loads, so a new world would otherwise begin with the
// previous one's level numbers, rewards and retry mark.
const bool kReset = engine::ResetWithWorld([] {
  restartedScene = -1;
  Sw_Next::levelNumber = 0;
  Sw_Next::randomFinCoin = 0;
  Sw_nextBonus::randomFinCoin = 0;
  BonusLvl_Exit::levelNumber = 0;
});

// The animator has to be assigned in the scene: it is used without the test that optional
// references such as sparkleObj get.
void Fire(const engine::Ref<engine::Animator>& animator, std::string_view trigger) { animator->SetTrigger(trigger); }

void SaveActiveScene() { PlayerPrefs::SetInt(kSavedSceneKey, ActiveBuildIndex()); }

// The level reward is added by the victory panel's way on, not before: the panel offers it as
// still to come, beside a wallet pill that does not hold it yet.
std::string OfferedReward(int coins) { return "+" + engine::ToString(coins); }

}  // namespace

// Keeps its own count, separate from "NumberOfLevel". It starts at 1, so the first counted level
// stores and reports 2. The count is stored even when the scene has no LevelNameController to
// report it.
void CountLevelForMilestones() {
  const int level = SaturatingAdd(PlayerPrefs::GetInt("UA_level", 1), 1);
  PlayerPrefs::SetInt("UA_level", level);
  engine::Debug::Log(engine::Format("<color=yellow> eventsCounter {0} </color>", level));
  if (auto* milestones = engine::FindObjectOfType<LevelNameController>()) milestones->TrySendEvents(level);
}

void StoreLevelGoneOnTo(int buildIndex) { SetStoredInt("NewLevelId", buildIndex); }

int ActiveBuildIndex() { return SceneManager::GetActiveScene().buildIndex; }

// Zero is also what callers get when nothing was saved, so it becomes scene 1; a saved 7 opens
// scene 7.
void LoadSavedOrFirst(int buildIndex) { SceneManager::LoadScene(buildIndex == 0 ? 1 : buildIndex); }

void RestartActiveScene() {
  // The mark must be set before the load, because LevelLoad::Start in the reloaded scene compares
  // it with its own build index.
  restartedScene = ActiveBuildIndex();
  SceneManager::LoadScene(restartedScene);
}

// ---- Level start

void LevelLoad::Awake() {
  SendPair("level_started");
  SendLevelEvent("level_started", onlevel);
}

void LevelLoad::Start() {
  // After a retry in scene 5 the mark equals the active index and play starts at once. If scene 6
  // opens instead, the mark does not match and the player has to press PLAY. It is cleared in both
  // cases, so a retry affects one start only.
  const bool restarted = restartedScene == ActiveBuildIndex();
  restartedScene = -1;
  if (!restarted) return;
  // What PLAY does, with whatever else the level binds to it (a level timer), as if pressed.
  for (engine::Button* button : gameObject().GetComponentsInChildren<engine::Button>())
    for (const engine::PersistentCall& call : button->onClick.calls)
      if (call.target.get() == this && call.method == "StartLvl") return button->onClick.Invoke();
  // Reached only when no button is bound to StartLvl; a bound one has already been invoked, and
  // that call led here with its other listeners.
  StartLvl();
}

void LevelLoad::StartLvl() {
  Fire(inGamePanel, "Hide");
  deadZone->SetActive(false);
  // Saved when play begins, not when the scene loads, so a level merely opened does not become the
  // one to return to.
  SaveActiveScene();
}

void GameManager::Start() {
  if (startLevel) startLevel->onClick.AddListener([this] { startLvl(); });
}

// The counterpart of LevelLoad::StartLvl for scenes without a dead zone to switch off.
void GameManager::startLvl() {
  Fire(inGamePanel, "Hide");
  SaveActiveScene();
}

// ---- Exits

void ExitBase::OnTriggerEnter(engine::Collider& other) {
  if (reached_ || !other.CompareTag(kPlayerTag)) return;
  // Set before Reached because the exit object stays until the end of the frame and could be
  // touched again. The level label also depends on this flag.
  reached_ = true;
  Reached();
}

// Keeps the number steady while the exit raises the counter. With 4 exits counted the level reads
// "LEVEL 5"; reaching the exit makes the count 5 and reached true, so it still reads "LEVEL 5".
std::string LevelLabel(int exitsCounted, bool reached) {
  return "LEVEL " + engine::ToString(reached ? exitsCounted : SaturatingAdd(exitsCounted, 1));
}

void ExitBase::HeroAtExit() {
  Fire(playerAnim, "endPoint");
  Fire(plantPlayerAnim, "endPoint");
}

void ExitBase::SparkleAndRemove() {
  if (sparkleObj) engine::Instantiate(*sparkleObj, transform().position(), transform().rotation());
  // The object lasts until the end of the frame, so Reached overrides may still run code after
  // this call.
  engine::Destroy(gameObject());
}

void Sw_Next::Awake() {
  // Next_scene::Next pays out this same static value, so the amount offered on the panel and the
  // amount added to the wallet agree.
  randomFinCoin = PlayerPrefs::GetInt("LevelCoin", 0);
  levelNumber = PlayerPrefs::GetInt("NumberOfLevel", 0);
}

void Sw_Next::Update() {
  if (levleText) levleText->text = LevelLabel(levelNumber, reached_);
  if (finCoin) finCoin->text = OfferedReward(randomFinCoin);
}

void Sw_Next::Reached() {
  if (sound) sound->PlayDetached();  // the exit's own source goes with it at the end of this frame
  // Asked before the increment, so it receives the number of exits passed earlier: 4 when the
  // fifth is reached.
  if (auto* rateUs = engine::FindObjectOfType<RateUsInvoker>()) rateUs->TryToShow(levelNumber);
  levelNumber = SaturatingAdd(levelNumber, 1);
  PlayerPrefs::SetInt("NumberOfLevel", levelNumber);
  Fire(nextUi, "nextUi");
  // The plant button is optional here and is hidden so that it does not stay up beside the victory
  // panel.
  if (plantBtnUi) plantBtnUi->SetActive(false);
  HeroAtExit();
  SparkleAndRemove();
  CountLevelForMilestones();
}

void Sw_nextBonus::Awake() { randomFinCoin = PlayerPrefs::GetInt("LevelCoin", 0); }

void Sw_nextBonus::Update() {
  if (finCoin) finCoin->text = OfferedReward(randomFinCoin);
}

// Unlike the other exits, this one leaves "NumberOfLevel" alone and adds nothing to the milestone
// count.
void Sw_nextBonus::Reached() {
  Fire(nextUi, "nextUi");
  if (plantBtnUi) plantBtnUi->SetActive(false);
  HeroAtExit();
  SparkleAndRemove();
}

void BonusLvl_Exit::Awake() { levelNumber = PlayerPrefs::GetInt("NumberOfLevel", 0); }

void BonusLvl_Exit::Update() {
  if (levleText) levleText->text = LevelLabel(levelNumber, reached_);
}

void BonusLvl_Exit::Reached() {
  // Reaching the exit doubles the bonus coins collected so far, 15 becoming 30. Only the running
  // counter changes here.
  CoinBonusManager::numberOfBonusCoins = SaturatingMul(CoinBonusManager::numberOfBonusCoins, 2);
  // Raises the same "NumberOfLevel" preference as Sw_Next, through a static copy of its own, and
  // does not count toward milestones.
  levelNumber = SaturatingAdd(levelNumber, 1);
  PlayerPrefs::SetInt("NumberOfLevel", levelNumber);
  Fire(nextUi, "BonusUi");
  // In this class plantBtnUi is an animator, so the button leaves by a trigger instead of being
  // deactivated.
  Fire(plantBtnUi, "DisPlantBtn");
  HeroAtExit();
  SparkleAndRemove();
}

// Counts a level where there is no exit panel. It raises Sw_Next's counter, so a label shown by
// Sw_Next follows.
void Singlelevelnumber::OnTriggerEnter(engine::Collider& other) {
  if (counted_ || !other.CompareTag(kPlayerTag)) return;
  counted_ = true;
  Sw_Next::levelNumber = SaturatingAdd(Sw_Next::levelNumber, 1);
  PlayerPrefs::SetInt("NumberOfLevel", Sw_Next::levelNumber);
  engine::Destroy(gameObject());
}

// ---- Continue, retry

void Next_scene::Next() {
  ShowInter();
  // The reward enters the wallet only here, when the player moves on; the exit merely displayed
  // it.
  AddToWallet(Sw_Next::randomFinCoin);
  SceneManager::LoadScene(iLeveltoLoad);
  SaveActiveScene();
  SendPair("level_victory");
  engine::Debug::Log(engine::Format("<color=red> victoryLevel {0} </color>", victoryLevel));
  SendLevelEvent("level_victory", victoryLevel);
  // Later presses on the same component do not store progress again. The flag is also a content
  // field, so a scene that sets it to true never stores progress from here.
  if (!flag) {
    flag = true;
    StoreLevelGoneOnTo(iLeveltoLoad);
  }
}

void Retry::restartCurrentScene() {
  RestartActiveScene();
  inters();
}

void Retry::inters() { ShowInter(); }

// A retry that costs one level key: 3 become 2. The counter and the preference are written
// together, so the key stays spent after the reload.
void RetryKey::retryKey() {
  RestartActiveScene();
  CoinManager::numberOfMKeys = SaturatingSub(CoinManager::numberOfMKeys, 1);
  PlayerPrefs::SetInt("NumberOfMysKeys", CoinManager::numberOfMKeys);
  inters();
}

void RetryKey::inters() {
  ShowInter();
  SendPair("interstitial_shown");
}

// ---- Saving and returning

void SaveScene::Save() { SaveActiveScene(); }

void ToContinue::Start() {
  // The saved index replaces whatever the scene set in sceneToContinue.
  sceneToContinue = PlayerPrefs::GetInt(kSavedSceneKey, 0);
  LoadSavedOrFirst(sceneToContinue);
}

void NextScene::Start() {
  // Here sceneToContinue comes from the scene's own setting, not from the saved index, and is
  // opened after one second.
  Invoke("Continue", 1.0f, [this] { LoadSavedOrFirst(sceneToContinue); });
}

void Backto::BackToGame() {
  // As in ToContinue, the field only receives the saved index; a value set in the scene is
  // overwritten.
  backtoscene = PlayerPrefs::GetInt(kSavedSceneKey, 0);
  LoadSavedOrFirst(backtoscene);
}

void ChesttoBack::BackToGame() {
  backtoscene = PlayerPrefs::GetInt(kSavedSceneKey, 0);
  LoadSavedOrFirst(backtoscene);
}

void chestback::Update() {
  timeElasped += engine::Time::deltaTime();
  // The comparison is strict: with a delay of 2 and frames of 0.5 seconds, the sum is exactly 2 on
  // the fourth frame and passes on the fifth.
  if (timeElasped > delayBefore) {
    sceneToContinue = PlayerPrefs::GetInt(kSavedSceneKey, 0);
    LoadSavedOrFirst(sceneToContinue);
  }
}

// ---- Victory stars, the stop between levels, the end of the campaign

int VictoryStars::Count(bool coinsLeft, bool keyLeft) { return 1 + (coinsLeft ? 0 : 1) + (keyLeft ? 0 : 1); }

// Mirrors Count: "Perfect run!" appears exactly when nothing is left and all 3 stars are earned.
const char* VictoryStars::Hint(bool coinsLeft, bool keyLeft) {
  if (coinsLeft && keyLeft) return "Take every coin and the key for 3 stars";
  if (coinsLeft) return "Take every coin for 3 stars";
  if (keyLeft) return "Find the key for 3 stars";
  return "Perfect run!";
}

// Judged when the panel appears, by what still lies in the scene. A level without a key therefore
// earns the key star. Coins left with the key taken gives 1 + 0 + 1 = 2, which lights the first
// two stars.
void VictoryStars::OnEnable() {
  const bool coinsLeft = engine::FindObjectOfType<Coin>() != nullptr;
  const bool keyLeft = engine::FindObjectOfType<MysKey>() != nullptr;
  const int count = Count(coinsLeft, keyLeft);
  for (size_t i = 0; i < stars.size(); ++i)
    if (stars[i]) stars[i]->color = int(i) < count ? lit : unlit;
  if (hint) hint->text = Hint(coinsLeft, keyLeft);
}

void ContinueCampaign::Continue() { SceneManager::LoadScene(ResumeBuildIndex()); }

namespace {
constexpr const char* kLapKey = "CampaignLap";
}

void CampaignComplete::Awake() {
  // Every text is optional. The figures come from stored values, so this scene needs none of the
  // counter components; a stored "Chick" of 3 is shown as 4 birds.
  auto show = [](const engine::Ref<engine::Text>& text, std::string value) {
    if (text) text->text = std::move(value);
  };
  show(lapText, "LAP " + engine::ToString(PlayerPrefs::GetInt(kLapKey, 1)) + " COMPLETE");
  show(coinsText, engine::ToString(PlayerPrefs::GetInt(kNumberOfCoinsKey, 0)));
  show(levelsText, engine::ToString(PlayerPrefs::GetInt("NumberOfLevel", 0)));
  // The starter bird and every one bought.
  show(birdsText, engine::ToString(SaturatingAdd(GetStoredInt("Chick", 0), 1)));
  show(keysText, engine::ToString(PlayerPrefs::GetInt("NumberOfMysKeys", 0)));
}

void CampaignComplete::NextLap() {
  // A missing lap counts as 1, as on the summary, so finishing the first lap stores 2. Coins, keys
  // and the level count carry over into the new lap.
  PlayerPrefs::SetInt(kLapKey, SaturatingAdd(PlayerPrefs::GetInt(kLapKey, 1), 1));
  SceneManager::LoadScene(1);
  // Progress goes back to scene 1 as well, so the stored level matches the lap that has just
  // begun.
  StoreLevelGoneOnTo(1);
}

void Sw_Inter::Update() {
  timeElasped += engine::Time::deltaTime();
  if (timeElasped > delayBefore) {
    ShowInter();
    SendPair("interstitial_shown");
  }
}

}  // namespace hushwing::flow

using namespace hushwing::flow;

HUSHWING_COMPONENT(LevelLoad) {
  // LevelLoad::Start compares button bindings with the text "StartLvl", so the registered method
  // name and that literal must change together.
  type.Field("inGamePanel", &LevelLoad::inGamePanel)
      .Field("deadZone", &LevelLoad::deadZone)
      .Field("onlevel", &LevelLoad::onlevel)
      .Method("StartLvl", &LevelLoad::StartLvl);
}
HUSHWING_COMPONENT(GameManager) {
  type.Field("levelLoad", &GameManager::levelLoad)
      .Field("startLevel", &GameManager::startLevel)
      .Field("inGamePanel", &GameManager::inGamePanel)
      .Method("startLvl", &GameManager::startLvl);
}
HUSHWING_COMPONENT(Sw_Next) {
  type.Field("nextUi", &Sw_Next::nextUi)
      .Field("levleText", &Sw_Next::levleText)
      .Field("sparkleObj", &Sw_Next::sparkleObj)
      .Field("plantBtnUi", &Sw_Next::plantBtnUi)
      .Field("playerAnim", &Sw_Next::playerAnim)
      .Field("plantPlayerAnim", &Sw_Next::plantPlayerAnim)
      .Field("finCoin", &Sw_Next::finCoin)
      .Field("sound", &Sw_Next::sound);
}
HUSHWING_COMPONENT(Sw_nextBonus) {
  type.Field("nextUi", &Sw_nextBonus::nextUi)
      .Field("sparkleObj", &Sw_nextBonus::sparkleObj)
      .Field("plantBtnUi", &Sw_nextBonus::plantBtnUi)
      .Field("playerAnim", &Sw_nextBonus::playerAnim)
      .Field("plantPlayerAnim", &Sw_nextBonus::plantPlayerAnim)
      .Field("finCoin", &Sw_nextBonus::finCoin);
}
HUSHWING_COMPONENT(BonusLvl_Exit) {
  type.Field("nextUi", &BonusLvl_Exit::nextUi)
      .Field("levleText", &BonusLvl_Exit::levleText)
      .Field("plantBtnUi", &BonusLvl_Exit::plantBtnUi)
      .Field("sparkleObj", &BonusLvl_Exit::sparkleObj)
      .Field("playerAnim", &BonusLvl_Exit::playerAnim)
      .Field("plantPlayerAnim", &BonusLvl_Exit::plantPlayerAnim);
}
HUSHWING_COMPONENT(Singlelevelnumber) {}
HUSHWING_COMPONENT(Next_scene) {
  type.Field("iLeveltoLoad", &Next_scene::iLeveltoLoad)
      .Field("victoryLevel", &Next_scene::victoryLevel)
      .Field("flag", &Next_scene::flag)
      .Method("Next", &Next_scene::Next);
}
HUSHWING_COMPONENT(Retry) {
  type.Method("restartCurrentScene", &Retry::restartCurrentScene).Method("inters", &Retry::inters);
}
HUSHWING_COMPONENT(RetryKey) { type.Method("retryKey", &RetryKey::retryKey).Method("inters", &RetryKey::inters); }
HUSHWING_COMPONENT(SaveScene) { type.Field("iLeveltoLoad", &SaveScene::iLeveltoLoad).Method("Save", &SaveScene::Save); }
HUSHWING_COMPONENT(ToContinue) { type.Field("sceneToContinue", &ToContinue::sceneToContinue); }
HUSHWING_COMPONENT(NextScene) { type.Field("sceneToContinue", &NextScene::sceneToContinue); }
HUSHWING_COMPONENT(Backto) {
  type.Field("backtoscene", &Backto::backtoscene).Method("BackToGame", &Backto::BackToGame);
}
HUSHWING_COMPONENT(ChesttoBack) {
  type.Field("backtoscene", &ChesttoBack::backtoscene).Method("BackToGame", &ChesttoBack::BackToGame);
}
HUSHWING_COMPONENT(chestback) {
  type.Field("delayBefore", &chestback::delayBefore)
      .Field("timeElasped", &chestback::timeElasped)
      .Field("sceneToContinue", &chestback::sceneToContinue)
      .Field("backtoscene", &chestback::backtoscene);
}
HUSHWING_COMPONENT(VictoryStars) {
  type.Field("stars", &VictoryStars::stars)
      .Field("hint", &VictoryStars::hint)
      .Field("lit", &VictoryStars::lit)
      .Field("unlit", &VictoryStars::unlit);
}
HUSHWING_COMPONENT(ContinueCampaign) { type.Method("Continue", &ContinueCampaign::Continue); }
HUSHWING_COMPONENT(CampaignComplete) {
  type.Field("lapText", &CampaignComplete::lapText)
      .Field("coinsText", &CampaignComplete::coinsText)
      .Field("levelsText", &CampaignComplete::levelsText)
      .Field("birdsText", &CampaignComplete::birdsText)
      .Field("keysText", &CampaignComplete::keysText)
      .Method("NextLap", &CampaignComplete::NextLap);
}
HUSHWING_COMPONENT(Sw_Inter) {
  type.Field("delayBefore", &Sw_Inter::delayBefore).Field("timeElasped", &Sw_Inter::timeElasped);
}
