// Draws the world with legacy OpenGL: a floor grid, every active object's colliders as solid
// shapes, and a small marker for objects that have nothing to show.
#pragma once

#include <glm/glm.hpp>

#include "app/desktop_view.h"

namespace engine {
class GameObject;
}

namespace hushwing::desktop {

// A colour (linear RGBA) for an object from its tag and layer, used when it has no material of its own.
glm::vec4 ColorFor(const engine::GameObject& object, bool trigger);

// Clears the frame and draws the grid and every active object seen from `camera`.
void DrawWorld(const Camera& camera, glm::ivec2 viewport);

}  // namespace hushwing::desktop
