/*
 * Gives testers shortcuts for showing a console, swapping scene objects, adding coins and jumping
 * between levels. The components are independent and hold no shared state of their own, but the
 * coin and level shortcuts write the same stored wallet and saved scene as normal play, so their
 * effects last beyond the session. Two of them first consult a remote parameter.
 */
#include "game/flow/debug_cheats.h"

#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/media/haptics.h"
#include "game/flow/coins.h"
#include "game/flow/level_flow.h"
#include "game/flow/services_access.h"
#include "game/shared_keys.h"
#include "services/service_provider.h"

namespace hushwing::flow {

namespace {
// Off comes before on, so an object given for both ends up active. Unset references are skipped.
void Swap(const engine::Ref<engine::GameObject>& off, const engine::Ref<engine::GameObject>& on) {
  if (off) off->SetActive(false);
  if (on) on->SetActive(true);
}

constexpr const char* kMilestones[] = {"Reach_level_10",   "Reach_level_100",  "Reach_level_200", "Reach_level_300",
                                       "Reach_level_450",  "Reach_level_500",  "Reach_level_600", "Reach_level_700",
                                       "Reach_level_1000", "Reach_level_2000", "Reach_level_2500"};
}  // namespace

void ConsoleController::Start() { StartCoroutine(ShowLater()); }

// The parameter is read after the 15 second wait, so a value that arrives meanwhile still counts.
// Only the exact text "1" shows the console.
engine::Routine ConsoleController::ShowLater() {
  co_await engine::WaitForSeconds(15.0f);
  if (GetParameter("activate_console") == "1" && Console) Console->SetActive(true);
}

// Works the other way round from the console switch: only the exact text "0" blocks the swap, and
// any other value lets it through.
void CheatTap::cheater() {
  if (GetParameter("Cheat") != "0") Swap(falseObject, trueObject);
}

void cheatScene::cheater() { Swap(falseObject, trueObject); }

// The coins are stored like earned ones. From an empty wallet, 100000 reaches the eight milestones
// up to Collect_100k_coins, which a running CoinManager then sends. The level events below go out
// regardless of the level reached.
void CheatCoin::cheatingCoin() {
  AddToWallet(100000);
  engine::Haptics::SoftImpact();
  if (sound) sound->Play();
  for (const char* event : kMilestones) SendToAttribution(event);
}

// The target is used for the load before the active index replaces it, so a second call would load
// that index instead.
void LevelCheat::CheatScene() {
  engine::SceneManager::LoadScene(iLeveltoLoad);
  iLeveltoLoad = ActiveBuildIndex();
  engine::PlayerPrefs::SetInt(kSavedSceneKey, iLeveltoLoad);
}

// Without a service provider instance the call does nothing.
void ProgressCheat::LevelCheat() {
  if (Vantor::ServiceProvider::HasInstance()) Vantor::ServiceProvider::Instance()->LevelCheat();
}

}  // namespace hushwing::flow

using namespace hushwing::flow;

HUSHWING_COMPONENT(ConsoleController) { type.Field("Console", &ConsoleController::Console); }
HUSHWING_COMPONENT(CheatTap) {
  type.Field("falseObject", &CheatTap::falseObject)
      .Field("trueObject", &CheatTap::trueObject)
      .Method("cheater", &CheatTap::cheater);
}
HUSHWING_COMPONENT(cheatScene) {
  type.Field("falseObject", &cheatScene::falseObject)
      .Field("trueObject", &cheatScene::trueObject)
      .Method("cheater", &cheatScene::cheater);
}
HUSHWING_COMPONENT(CheatCoin) {
  type.Field("sound", &CheatCoin::sound).Method("cheatingCoin", &CheatCoin::cheatingCoin);
}
HUSHWING_COMPONENT(ProgressCheat) { type.Method("LevelCheat", &ProgressCheat::LevelCheat); }
HUSHWING_COMPONENT(LevelCheat) {
  type.Field("iLeveltoLoad", &LevelCheat::iLeveltoLoad).Method("CheatScene", &LevelCheat::CheatScene);
}
