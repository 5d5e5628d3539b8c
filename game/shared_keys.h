// Tags and preference keys that several components share. Content spells them the same way
// (an object's "tag", a saved preferences file), so they never change.
#pragma once

#include <string_view>

namespace hushwing {

// The hero's tag: triggers, guards and switches react only to it.
inline constexpr std::string_view kPlayerTag = "Player";
// Preferences: the build index that Continue, Retry and the rooms return to.
inline constexpr std::string_view kSavedSceneKey = "SavedScene";
// Preferences: the wallet.
inline constexpr std::string_view kNumberOfCoinsKey = "NumberOfCoins";

}  // namespace hushwing
