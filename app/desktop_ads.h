// What the simulated ad network has on screen, drawn over the game: the banner strip and an open
// full-screen ad with its close button, which closes it the way the player would.
#pragma once

namespace hushwing::desktop {

void DrawAds();

}  // namespace hushwing::desktop
