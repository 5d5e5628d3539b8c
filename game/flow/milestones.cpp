/*
 * Milestone events are sent at most once each, guarded by stored integer flags, while level start
 * and end events go straight to the backend log. The milestone component survives scene changes
 * and acts when TrySendEvents is called; the other two act from their own scene callbacks.
 */
#include "game/flow/milestones.h"

#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "game/flow/services_access.h"
#include "game/shared_keys.h"
#include "services/device_services.h"

namespace hushwing::flow {

namespace {
// Must stay in ascending order, because TrySendEvents stops at the first threshold above the
// level.
constexpr int kHigherThresholds[] = {100, 200, 300, 450, 500, 600, 700, 1000, 2000, 2500};

std::string FlagOf(int threshold) { return "Reach_level_" + std::to_string(threshold); }

// Sets the flag and sends the pair when the flag is still 0; true when it was sent.
bool SendOnce(const std::string& event) {
  if (GetStoredInt(event, 0) != 0) return false;
  // Stored before sending, so a later call with this event returns false.
  SetStoredInt(event, 1);
  SendPair(event);
  return true;
}
}  // namespace

void LevelNameController::Awake() { engine::DontDestroyOnLoad(gameObject()); }

void LevelNameController::TrySendEvents(int level) {
  if (level < 10) return;
  SendOnce(FlagOf(10));
  // At level 250 with no flags set, the first call sends 10 and 100, the second sends 200, and a
  // third stops at 300 with nothing sent.
  for (int threshold : kHigherThresholds) {
    if (level < threshold) return;
    if (SendOnce(FlagOf(threshold))) return;
  }
}

void LevelNameController::SetLevel_Debug() { engine::PlayerPrefs::SetInt("UA_level", 99); }

void LevelLogingBehaviour::Start() {
  engine::Scene scene = engine::SceneManager::GetActiveScene();
  sceneIndex = scene.buildIndex;
  sceneName = scene.name;
  Vantor::LogBackendEvent(kLevelStart);
}

void LevelLogingBehaviour::OnDestroy() { Vantor::LogBackendEvent(kLevelEnd); }

void _FIreAna::Awake() {
  iLeveltoLoad = engine::SceneManager::GetActiveScene().buildIndex;
  engine::PlayerPrefs::SetInt(kSavedSceneKey, iLeveltoLoad);
  Vantor::LogBackendEvent("level_started", {{"Level_id", int64_t{iLeveltoLoad}}});
}

}  // namespace hushwing::flow

using namespace hushwing::flow;

HUSHWING_COMPONENT(LevelNameController) {
  type.Method("SetLevel_Debug", &LevelNameController::SetLevel_Debug)
      .Method("IncrementLevel", &LevelNameController::IncrementLevel);
}
HUSHWING_COMPONENT(LevelLogingBehaviour) {}
HUSHWING_COMPONENT(_FIreAna) {}
