#include "app/renderer/shapes.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "app/renderer/frame.h"

namespace hushwing::renderer {

namespace {

constexpr float kPi = 3.14159265f;

FrameList* gFrame = nullptr;
uint16_t gPassFlags = 0;
bool gCulling = false;

// The place, turn and scale of the model being drawn.
glm::mat4 gModel(1.0f);

// The camera, for how large a shape comes out on screen; unset (0) draws every shape in full.
glm::mat4 gViewProjection(1.0f);
float gPixelsAtUnitDepth = 0.0f;

// How far, in pixels, a round shape's outline may stray from the true curve, and the fewest sides
// it is cut into: finer than the eye or the pixel grid tells apart.
constexpr float kOutlineError = 0.3f;
constexpr int kFewestSides = 6;

enum MeshKind : uint32_t { kBoxMesh, kBoxEdgesMesh, kBallMesh, kTaperMesh, kQuadMesh, kScreenMesh, kArrowMesh };

template <typename Build>
MeshRange Mesh(uint32_t kind, uint32_t detail, float parameter, bool lines, Build build) {
  return gFrame->meshes().Get(MeshStore::Key(kind, detail, parameter), lines, build);
}

float LargestScale(const glm::mat4& m) {
  return std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

// The sides a round shape of `radius` about `centre` (model units) needs on screen, at most `most`:
// a far or small one needs fewer than the model asks for, and each side saves triangles.
int SidesFor(glm::vec3 centre, float radius, int most) {
  const int fewest = std::min(most, kFewestSides);
  if (gPixelsAtUnitDepth <= 0.0f) return most;
  const glm::vec3 world(gModel * glm::vec4(centre, 1.0f));
  const float depth = (gViewProjection * glm::vec4(world, 1.0f)).w;
  if (depth <= 0.1f) return most;
  const float pixels = radius * LargestScale(gModel) * gPixelsAtUnitDepth / depth;
  if (pixels <= kOutlineError) return fewest;
  // A side spanning angle 2t strays r (1 - cos t) from the circle. Rounded up to a few steps, so
  // that a shape seen nearer and farther as the camera moves is cut one of a few ways, each built
  // once, rather than a new way every few frames.
  const int sides = int(std::ceil(kPi / std::acos(1.0f - kOutlineError / pixels)));
  for (int step : {6, 8, 12, 16, 24, 32, 48})
    if (step >= sides) return std::clamp(step, fewest, most);
  return most;
}

uint16_t SolidFlags() { return uint16_t(gPassFlags | kLit | (gCulling ? kCull : 0)); }

// Two unit vectors perpendicular to `axis` and to each other, right-handed with it.
void Basis(glm::vec3 axis, glm::vec3& u, glm::vec3& v) {
  const glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  u = glm::normalize(glm::cross(axis, helper));
  v = glm::cross(axis, u);
}

glm::mat4 Placed(glm::vec3 centre, glm::vec3 scale) { return glm::scale(glm::translate(gModel, centre), scale); }

// A flat disc of the rim's radius, cut by the shader at `edges` (fractions of that radius).
void DiscShape(glm::vec3 centre, float rimRadius, Color color, Color rimColor, glm::vec2 edges) {
  if (!gFrame || rimRadius <= 0.0f) return;
  const MeshRange quad = Mesh(kQuadMesh, 0, 0.0f, false, UnitQuad);
  gFrame->DrawDisc(quad, Placed(centre, glm::vec3(rimRadius, 1.0f, rimRadius)), color, rimColor, edges, gPassFlags);
}

}  // namespace

void ShapesInto(FrameList* frame) { gFrame = frame; }
void SetPassFlags(uint16_t flags) { gPassFlags = flags; }
void CullHiddenFaces(bool on) { gCulling = on; }

void SizeShapesFor(const glm::mat4& viewProjection, float pixelsAtUnitDepth) {
  gViewProjection = viewProjection;
  gPixelsAtUnitDepth = pixelsAtUnitDepth;
}

void BeginModel(glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
  gModel = glm::scale(glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation), scale);
}

void EndModel() { gModel = glm::mat4(1.0f); }

void Box(glm::vec3 c, glm::vec3 h, Color color) {
  if (!gFrame) return;
  gFrame->Draw(Mesh(kBoxMesh, 0, 0.0f, false, UnitBox), Placed(c, h), color, SolidFlags());
}

void BoxEdges(glm::vec3 c, glm::vec3 h, Color color) {
  if (!gFrame) return;
  gFrame->Draw(Mesh(kBoxEdgesMesh, 0, 0.0f, true, UnitBoxEdges), Placed(c, h), color, gPassFlags);
}

void Ball(glm::vec3 c, glm::vec3 r, Color color, int detail) {
  if (!gFrame) return;
  const int most = std::max(4, detail * 2);
  detail = (SidesFor(c, std::max({std::abs(r.x), std::abs(r.y), std::abs(r.z)}), most) + 1) / 2;
  const int stacks = std::max(3, detail), slices = std::max(4, detail * 2);
  const MeshRange mesh =
      Mesh(kBallMesh, uint32_t(stacks << 8 | slices), 0.0f, false, [&] { return UnitBall(stacks, slices); });
  gFrame->Draw(mesh, Placed(c, r), color, SolidFlags());
}

void Tube(glm::vec3 a, glm::vec3 b, float ra, float rb, Color color, int slices) {
  if (!gFrame) return;
  slices = std::max(3, SidesFor((a + b) * 0.5f, std::max(ra, rb), slices));
  // Drawn from the wide end, so the unit mesh narrows from radius 1 to a share of it.
  if (ra < rb) {
    std::swap(a, b);
    std::swap(ra, rb);
  }
  const glm::vec3 axis = b - a;
  const float length = glm::length(axis);
  if (length < 1e-5f || ra <= 0.0f) return;
  glm::vec3 u, v;
  Basis(axis / length, u, v);
  // Shares of the wide radius in 1/256ths: fine enough to see no step, few enough to keep.
  const float share = std::round(std::max(rb, 0.0f) / ra * 256.0f) / 256.0f;
  const MeshRange mesh =
      Mesh(kTaperMesh, uint32_t(slices), share, false, [&] { return UnitTaper(slices, share, true); });
  const glm::mat4 local(glm::vec4(u * ra, 0.0f), glm::vec4(v * ra, 0.0f), glm::vec4(axis, 0.0f), glm::vec4(a, 1.0f));
  gFrame->Draw(mesh, gModel * local, color, SolidFlags());
}

void Disc(glm::vec3 c, float radius, Color color) { DiscShape(c, radius, color, color, glm::vec2(0.0f, 1.0f)); }

void Ring(glm::vec3 c, float inner, float outer, Color color) {
  if (outer <= 0.0f) return;
  DiscShape(c, outer, color, color, glm::vec2(std::max(inner, 0.0f) / outer, 1.0f));
}

void Shadow(glm::vec3 c, float radius, float rimRadius, Color color, Color rimColor) {
  if (rimRadius <= 0.0f) return;
  DiscShape(c, rimRadius, color, rimColor, glm::vec2(0.0f, radius / rimRadius));
}

void Arrow(glm::vec3 base, glm::vec3 forward, float length, Color color) {
  if (!gFrame) return;
  const glm::vec3 side(forward.z, 0.0f, -forward.x);
  const glm::mat4 placed(glm::vec4(side * length, 0.0f), glm::vec4(0, 1, 0, 0), glm::vec4(forward * length, 0.0f),
                         glm::vec4(base, 1.0f));
  gFrame->Draw(Mesh(kArrowMesh, 0, 0.0f, false, UnitArrow), gModel * placed, color, gPassFlags);
}

void LineStrip(std::span<const glm::vec3> points, std::span<const Color> colors) {
  if (!gFrame) return;
  const std::span<Vertex> to = gFrame->StreamVertices(points.size(), uint16_t(gPassFlags | kLineStrip | kWide));
  for (size_t i = 0; i < points.size(); ++i)
    to[i] = Vertex{glm::vec3(gModel * glm::vec4(points[i], 1.0f)), glm::vec3(0, 1, 0),
                   i < colors.size() ? colors[i] : Color(1.0f)};
}

void Triangles(std::span<const Vertex> vertices) {
  if (gFrame) gFrame->DrawStream(vertices, uint16_t(gPassFlags | kLit));
}

std::span<Vertex> TriangleSpace(size_t count) {
  if (!gFrame) return {};
  return gFrame->StreamVertices(count, uint16_t(gPassFlags | kLit));
}

void ScreenWash(Color color) {
  if (!gFrame) return;
  gFrame->Draw(Mesh(kScreenMesh, 0, 0.0f, false, ScreenQuad), glm::mat4(1.0f), color,
               uint16_t(kScreen | kBlend | kNoDepthWrite));
}

}  // namespace hushwing::renderer
