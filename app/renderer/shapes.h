// Lit solid shapes for the world's models, recorded into a frame (frame.h): each shape is a mesh
// built once in unit size and drawn with its transform and colour. A model is drawn between
// BeginModel and EndModel in its own units (y up, +z forward); the sun's shading follows the
// model's turn. Outside a model the units are the world's.
#pragma once

#include <cstdint>
#include <span>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hushwing::renderer {

class FrameList;
struct Vertex;

using Color = glm::vec4;  // linear RGBA

// The frame shapes are recorded into until the next call; null drops them.
void ShapesInto(FrameList* frame);
// How the shapes from here on are drawn (kBlend, kNoDepthWrite, kOffset of DrawFlags).
void SetPassFlags(uint16_t flags);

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
// The box's twelve edges as lines in a flat colour.
void BoxEdges(glm::vec3 centre, glm::vec3 half, Color color);
// An ellipsoid with the given radii.
void Ball(glm::vec3 centre, glm::vec3 radii, Color color, int detail = 10);
// A capped tube from `a` to `b`, radius `ra` at a and `rb` at b (0 makes a cone).
void Tube(glm::vec3 a, glm::vec3 b, float ra, float rb, Color color, int slices = 16);
// Flat shapes facing up, unlit: a filled disc and a ring between two radii.
void Disc(glm::vec3 centre, float radius, Color color);
void Ring(glm::vec3 centre, float inner, float outer, Color color);
// A blob shadow: a disc of `color` with a rim of `rimColor` out to `rimRadius`.
void Shadow(glm::vec3 centre, float radius, float rimRadius, Color color, Color rimColor);
// A flat triangle on the ground pointing along `forward` (horizontal, unit), unlit.
void Arrow(glm::vec3 base, glm::vec3 forward, float length, Color color);
// A line through `points` (model units) in their own `colors`, two pixels wide.
void LineStrip(std::span<const glm::vec3> points, std::span<const Color> colors);
// Lit triangles already in world units, each vertex with its face's normal.
void Triangles(std::span<const Vertex> vertices);
// Room for `count` such vertices, to fill before the frame is drawn.
std::span<Vertex> TriangleSpace(size_t count);
// A wash of `color` over the whole frame, over everything drawn so far.
void ScreenWash(Color color);

}  // namespace hushwing::renderer
