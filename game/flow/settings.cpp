/*
 * Keeps the music, sound and haptics switches in the preferences and hands them to the engine. The
 * preferences are the only copy: a toggle writes there first, then the engine and the captions are
 * brought up to date from what was stored. The reset clears the preferences, the saved level and
 * the values held in memory, and then loads scene 1.
 */
#include "game/flow/settings.h"

#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/media/audio.h"
#include "engine/media/haptics.h"
#include "game/flow/coins.h"
#include "game/flow/keys.h"
#include "game/flow/level_flow.h"
#include "game/flow/services_access.h"

namespace hushwing::flow {

using engine::PlayerPrefs;

namespace {

// Any value but zero counts as on, and a missing key reads as 1.
bool IsOn(std::string_view key) { return PlayerPrefs::GetInt(key, 1) != 0; }

// On a fresh install the key is missing and so reads as on; the first flip stores 0 and the next
// one 1. All three switches are applied again, which leaves the other two as stored.
void Flip(std::string_view key) {
  PlayerPrefs::SetInt(key, IsOn(key) ? 0 : 1);
  PlayerPrefs::Save();
  ApplyStoredSettings();
}

void Show(const engine::Ref<engine::Text>& label, std::string_view what, std::string_view key) {
  if (label) label->text = std::string(what) + (IsOn(key) ? " ON" : " OFF");
}

}  // namespace

void ApplyStoredSettings() {
  engine::Audio::SetMusicOn(IsOn(kMusicOnKey));
  engine::Audio::SetSoundOn(IsOn(kSoundOnKey));
  engine::Haptics::SetEnabled(IsOn(kHapticsOnKey));
}

// Applies the switches even when no caption is set, so the component also works in a scene without
// a settings panel.
void PlayerSettings::Awake() {
  ApplyStoredSettings();
  ShowLabels();
}

void PlayerSettings::ShowLabels() {
  Show(musicLabel, "MUSIC", kMusicOnKey);
  Show(soundLabel, "SOUND", kSoundOnKey);
  Show(hapticsLabel, "VIBRATION", kHapticsOnKey);
}

void PlayerSettings::ToggleMusic() {
  Flip(kMusicOnKey);
  ShowLabels();
}

void PlayerSettings::ToggleSound() {
  Flip(kSoundOnKey);
  ShowLabels();
}

void PlayerSettings::ToggleHaptics() {
  Flip(kHapticsOnKey);
  ShowLabels();
}

void PlayerSettings::AskReset() {
  if (resetConfirm) resetConfirm->SetActive(true);
}

void PlayerSettings::CancelReset() {
  if (resetConfirm) resetConfirm->SetActive(false);
}

void PlayerSettings::ConfirmReset() {
  // Must be read before DeleteAll, which would otherwise turn a switched-off setting back to its
  // default of on.
  const int music = PlayerPrefs::GetInt(kMusicOnKey, 1);
  const int sound = PlayerPrefs::GetInt(kSoundOnKey, 1);
  const int haptics = PlayerPrefs::GetInt(kHapticsOnKey, 1);
  PlayerPrefs::DeleteAll();
  PlayerPrefs::SetInt(kMusicOnKey, music);
  PlayerPrefs::SetInt(kSoundOnKey, sound);
  PlayerPrefs::SetInt(kHapticsOnKey, haptics);
  PlayerPrefs::Save();
  // The level to resume lives in the save file, which DeleteAll on the preferences does not cover.
  // It matches the scene loaded at the end.
  SetStoredInt("NewLevelId", 1);
  // What the scenes keep in memory between loads; the next scene reads the rest afresh.
  CoinManager::numberOfCoins = 0;
  // These statics outlive a scene load, so they are cleared before LoadScene; otherwise the old
  // values would carry over into the new campaign.
  CoinManager::numberOfMKeys = 0;
  Sw_Next::levelNumber = 0;
  Sw_Next::randomFinCoin = 0;
  BonusLvl_Exit::levelNumber = 0;
  BoxKeysControll::boxkeys = 0;
  if (resetConfirm) resetConfirm->SetActive(false);
  engine::SceneManager::LoadScene(1);
}

}  // namespace hushwing::flow

using namespace hushwing::flow;

HUSHWING_COMPONENT(PlayerSettings) {
  type.Field("musicLabel", &PlayerSettings::musicLabel)
      .Field("soundLabel", &PlayerSettings::soundLabel)
      .Field("hapticsLabel", &PlayerSettings::hapticsLabel)
      .Field("resetConfirm", &PlayerSettings::resetConfirm)
      .Method("ToggleMusic", &PlayerSettings::ToggleMusic)
      .Method("ToggleSound", &PlayerSettings::ToggleSound)
      .Method("ToggleHaptics", &PlayerSettings::ToggleHaptics)
      .Method("AskReset", &PlayerSettings::AskReset)
      .Method("CancelReset", &PlayerSettings::CancelReset)
      .Method("ConfirmReset", &PlayerSettings::ConfirmReset);
}
