// The pictures UI images name by `sprite`, drawn as vector shapes: a game this small ships no
// texture atlas, and shapes stay sharp at every canvas scale.
#pragma once

#include <string_view>

#include <glm/glm.hpp>

#include "engine/ui/layout.h"

struct ImDrawList;

namespace hushwing::renderer {

// Draws the sprite `name` filling `rect` in `color`; `scale` is screen pixels per reference pixel
// (for line widths), `radial` the share of a radial fill (1: whole). Unknown names and "" draw a
// plain rectangle. Names: rounded, pill, panel, circle, ring, star, coin, key, chest, lock, play,
// video, bird, eye, box (and "colour_box"), shade-top, shade-bottom, arrow-left, arrow-right, cross, check.
void DrawSprite(ImDrawList& draw, std::string_view name, const engine::UiRect& rect, glm::vec4 color, float scale,
                float radial = 1.0f);

}  // namespace hushwing::renderer
