// The player's settings: music, sound and haptics, each on or off and kept in the preferences,
// and a reset of the campaign's progress behind a confirmation. Every scene that holds a
// `PlayerSettings` applies the stored switches when it wakes, the start-up scene included, so
// the game sounds as the player chose from the first frame.
#pragma once

#include <string_view>

#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace hushwing::flow {

inline constexpr std::string_view kMusicOnKey = "MusicOn";
inline constexpr std::string_view kSoundOnKey = "SoundOn";
inline constexpr std::string_view kHapticsOnKey = "HapticsOn";

// The stored switches (on when never set) handed to the audio and haptics.
void ApplyStoredSettings();

class PlayerSettings : public engine::Behaviour {
 public:
  // Each switch's caption, which says its state ("MUSIC ON"); any may be empty.
  engine::Ref<engine::Text> musicLabel, soundLabel, hapticsLabel;
  // The "are you sure" card the reset button opens.
  engine::Ref<engine::GameObject> resetConfirm;

  void Awake() override;
  void ToggleMusic();
  void ToggleSound();
  void ToggleHaptics();
  void AskReset();
  void CancelReset();
  // Forgets coins, keys, birds, rooms and levels (the switches above stay as they are) and
  // opens the first level, as on a fresh install.
  void ConfirmReset();

 private:
  void ShowLabels();
};

}  // namespace hushwing::flow
