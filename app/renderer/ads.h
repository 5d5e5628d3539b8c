// What the simulated ad network has on screen, drawn over the game as a phone shows it: the banner
// along the bottom and an open full-screen ad with its close button, which closes it the way the
// player would.
#pragma once

#include <glm/glm.hpp>

struct ImDrawList;
struct ImFont;

namespace hushwing::renderer {

void DrawAds(ImDrawList& draw, glm::vec2 screen, ImFont* regular, ImFont* bold);

// A press while a full-screen ad is open belongs to the ad: true then, and the ad closes when the
// press is on its close button. False when no ad is open.
bool AdPointerDown(glm::vec2 point, glm::vec2 screen);

// True while a full-screen ad covers the game.
bool FullScreenAdOpen();

// The back key on an open full-screen ad closes it; false when none is open.
bool AdBack();

}  // namespace hushwing::renderer
