// Draws the world: every object as its model when it has one, otherwise its colliders as solid
// shapes; shadow blobs under actors; vision cones; effects. Recorded as a frame (frame.h) and
// drawn by gpu.h, in the GL context the front-end made current.
#pragma once

#include <glm/glm.hpp>

#include "app/renderer/models.h"
#include "app/renderer/view.h"

namespace engine {
class GameObject;
}

namespace hushwing::renderer {

// A colour (linear RGBA) for an object from its tag and layer, used when it has no material of its own.
glm::vec4 ColorFor(const engine::GameObject& object, bool trigger);

// Clears the frame and draws every active object seen from `camera`, with the effects of what
// happened since the last frame; returns what happened, for the sound cues.
Happenings DrawWorld(const Camera& camera, glm::ivec2 viewport);

}  // namespace hushwing::renderer
