// Lit solid shapes in legacy OpenGL, for the world's models. A model is drawn between BeginModel
// and EndModel in its own units (y up, +z forward); the sun's shading follows the model's turn.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hushwing::desktop {

using Color = glm::vec4;  // linear RGBA

// The sun: a directional light from the upper left, behind the camera, with a cool sky fill.
glm::vec3 SunDirection();
// `color` lit by the sun on a surface facing `worldNormal`.
Color Lit(Color color, glm::vec3 worldNormal);

// While on, models skip the faces turned away from the camera: every shape here is closed, so in
// an opaque pass those faces are hidden behind its front ones anyway. Off for translucent passes.
void CullHiddenFaces(bool on);

// The camera the shapes are seen from: balls and tubes that come out small on screen are cut into
// fewer sides, never so few that their outline strays a third of a pixel. `pixelsAtUnitDepth` is
// the viewport's half height over the tangent of half the vertical field of view.
void SizeShapesFor(const glm::mat4& viewProjection, float pixelsAtUnitDepth);

void BeginModel(glm::vec3 position, glm::quat rotation, glm::vec3 scale = glm::vec3(1.0f));
void EndModel();

// An axis-aligned box in model units.
void Box(glm::vec3 centre, glm::vec3 half, Color color);
// An ellipsoid with the given radii.
void Ball(glm::vec3 centre, glm::vec3 radii, Color color, int detail = 10);
// A capped tube from `a` to `b`, radius `ra` at a and `rb` at b (0 makes a cone).
void Tube(glm::vec3 a, glm::vec3 b, float ra, float rb, Color color, int slices = 16);
// Flat shapes facing up, unlit: a filled disc and a ring between two radii.
void Disc(glm::vec3 centre, float radius, Color color, int slices = 24);
void Ring(glm::vec3 centre, float inner, float outer, Color color, int slices = 32);

}  // namespace hushwing::desktop
