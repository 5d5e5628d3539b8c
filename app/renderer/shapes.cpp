#include "app/renderer/shapes.h"

#include <algorithm>
#include <cmath>

#include <SDL2/SDL_opengl.h>
#include <glm/gtc/type_ptr.hpp>

namespace hushwing::desktop {

namespace {

constexpr float kPi = 3.14159265f;

// The place, turn and scale of the model being drawn, for its normals and its size on screen.
glm::vec3 gPosition(0.0f);
glm::quat gRotation(1.0f, 0.0f, 0.0f, 0.0f);
glm::vec3 gScale(1.0f);

// The camera, for how large a shape comes out on screen; unset (0) draws every shape in full.
glm::mat4 gViewProjection(1.0f);
float gPixelsAtUnitDepth = 0.0f;

// How far, in pixels, a round shape's outline may stray from the true curve, and the fewest sides
// it is cut into: finer than the eye or the pixel grid tells apart.
constexpr float kOutlineError = 0.3f;
constexpr int kFewestSides = 6;

// The sides a round shape of `radius` about `centre` (model units) needs on screen, at most `most`:
// a far or small one needs fewer than the model asks for, and each side saves triangles.
int SidesFor(glm::vec3 centre, float radius, int most) {
  const int fewest = std::min(most, kFewestSides);
  if (gPixelsAtUnitDepth <= 0.0f) return most;
  const glm::vec3 world = gPosition + gRotation * (centre * gScale);
  const float depth = (gViewProjection * glm::vec4(world, 1.0f)).w;
  if (depth <= 0.1f) return most;
  const glm::vec3 size = glm::abs(gScale);
  const float pixels = radius * std::max({size.x, size.y, size.z}) * gPixelsAtUnitDepth / depth;
  if (pixels <= kOutlineError) return fewest;
  // A side spanning angle 2t strays r (1 - cos t) from the circle.
  const float sides = std::ceil(kPi / std::acos(1.0f - kOutlineError / pixels));
  return std::clamp(int(sides), fewest, most);
}

// Culling of the faces turned away from the camera, in the opaque pass. Every shape winds its faces
// the same way round seen from outside; a negative scale mirrors it and turns that round.
bool gCulling = false;
bool gModelMirrored = false;
GLenum gFront = GL_CCW;

void Facing(bool shapeMirrored) {
  if (!gCulling) return;
  const GLenum front = shapeMirrored != gModelMirrored ? GL_CW : GL_CCW;
  if (front != gFront) glFrontFace(gFront = front);
}

void Vertex(glm::vec3 p) { glVertex3f(p.x, p.y, p.z); }

void Shade(Color color, glm::vec3 localNormal) {
  // Normals stretch the other way to the model (inverse transpose of a scale).
  const glm::vec3 n = gRotation * (localNormal / glm::max(glm::abs(gScale), glm::vec3(1e-4f)));
  const Color c = Lit(color, n);
  glColor4f(c.x, c.y, c.z, c.w);
}

// Two unit vectors perpendicular to `axis` and to each other.
void Basis(glm::vec3 axis, glm::vec3& u, glm::vec3& v) {
  const glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  u = glm::normalize(glm::cross(axis, helper));
  v = glm::cross(axis, u);
}

}  // namespace

glm::vec3 SunDirection() { return glm::normalize(glm::vec3(-0.45f, 1.0f, -0.35f)); }

Color Lit(Color color, glm::vec3 worldNormal) {
  const float len = glm::length(worldNormal);
  const glm::vec3 n = len > 1e-6f ? worldNormal / len : glm::vec3(0, 1, 0);
  const float sun = std::max(0.0f, glm::dot(n, SunDirection()));
  const float sky = 0.5f + 0.5f * n.y;  // surfaces facing up see more sky
  const glm::vec3 light =
      glm::vec3(1.0f, 0.96f, 0.88f) * (0.62f * sun) + glm::vec3(0.42f, 0.46f, 0.55f) * (0.35f + 0.4f * sky);
  return {glm::min(glm::vec3(color) * light, glm::vec3(1.0f)), color.w};
}

void CullHiddenFaces(bool on) { gCulling = on; }

void SizeShapesFor(const glm::mat4& viewProjection, float pixelsAtUnitDepth) {
  gViewProjection = viewProjection;
  gPixelsAtUnitDepth = pixelsAtUnitDepth;
}

void BeginModel(glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
  gPosition = position;
  gRotation = rotation;
  gScale = scale;
  if (gCulling) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    gModelMirrored = scale.x * scale.y * scale.z < 0.0f;
  }
  glPushMatrix();
  glTranslatef(position.x, position.y, position.z);
  glMultMatrixf(glm::value_ptr(glm::mat4_cast(rotation)));
  glScalef(scale.x, scale.y, scale.z);
}

void EndModel() {
  glPopMatrix();
  if (gCulling) {
    glDisable(GL_CULL_FACE);
    if (gFront != GL_CCW) glFrontFace(gFront = GL_CCW);
    gModelMirrored = false;
  }
  gPosition = glm::vec3(0.0f);
  gRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  gScale = glm::vec3(1.0f);
}

void Box(glm::vec3 c, glm::vec3 h, Color color) {
  // Each face's corners clockwise seen from outside, as the balls' and tubes' faces wind.
  static constexpr int kFaces[6][4] = {{1, 5, 7, 3}, {0, 2, 6, 4}, {2, 3, 7, 6},
                                       {0, 4, 5, 1}, {4, 6, 7, 5}, {0, 1, 3, 2}};
  static constexpr glm::vec3 kNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  auto corner = [&](int i) { return c + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z); };
  Facing(h.x * h.y * h.z < 0.0f);
  glShadeModel(GL_FLAT);  // one colour a face
  glBegin(GL_QUADS);
  for (int f = 0; f < 6; ++f) {
    Shade(color, kNormals[f]);
    for (int k = 0; k < 4; ++k) Vertex(corner(kFaces[f][k]));
  }
  glEnd();
  glShadeModel(GL_SMOOTH);
}

void Ball(glm::vec3 c, glm::vec3 r, Color color, int detail) {
  const int most = std::max(4, detail * 2);
  detail = (SidesFor(c, std::max({std::abs(r.x), std::abs(r.y), std::abs(r.z)}), most) + 1) / 2;
  const int stacks = std::max(3, detail), slices = std::max(4, detail * 2);
  Facing(r.x * r.y * r.z < 0.0f);
  for (int s = 0; s < stacks; ++s) {
    const float a0 = kPi * float(s) / float(stacks) - kPi / 2, a1 = kPi * float(s + 1) / float(stacks) - kPi / 2;
    glBegin(GL_QUAD_STRIP);
    for (int k = 0; k <= slices; ++k) {
      const float b = 2 * kPi * float(k) / float(slices);
      for (float a : {a1, a0}) {
        const glm::vec3 n(std::cos(a) * std::cos(b), std::sin(a), std::cos(a) * std::sin(b));
        Shade(color, n / glm::max(r, glm::vec3(1e-4f)));
        Vertex(c + n * r);
      }
    }
    glEnd();
  }
}

void Tube(glm::vec3 a, glm::vec3 b, float ra, float rb, Color color, int slices) {
  slices = SidesFor((a + b) * 0.5f, std::max(ra, rb), slices);
  const glm::vec3 axis = b - a;
  const float length = glm::length(axis);
  if (length < 1e-5f) return;
  glm::vec3 u, v;
  const glm::vec3 dir = axis / length;
  Basis(dir, u, v);
  Facing(false);  // radii are not negative
  const float slope = (ra - rb) / length;  // the side's normal leans towards the narrow end
  glBegin(GL_QUAD_STRIP);
  for (int k = 0; k <= slices; ++k) {
    const float t = 2 * kPi * float(k) / float(slices);
    const glm::vec3 out = u * std::cos(t) + v * std::sin(t);
    Shade(color, out + dir * slope);
    Vertex(a + out * ra);
    Vertex(b + out * rb);
  }
  glEnd();
  // The rim runs round one way at a and the other at b, so both caps wind as the side does.
  struct Cap {
    glm::vec3 centre;
    float radius;
    glm::vec3 normal;
    bool backwards;
  };
  for (const Cap& cap : {Cap{a, ra, -dir, false}, Cap{b, rb, dir, true}}) {
    const auto& [centre, radius, normal, backwards] = cap;
    if (radius <= 0.0f) continue;
    Shade(color, normal);
    glBegin(GL_TRIANGLE_FAN);
    Vertex(centre);
    for (int i = 0; i <= slices; ++i) {
      const int k = backwards ? slices - i : i;
      const float t = 2 * kPi * float(k) / float(slices);
      Vertex(centre + (u * std::cos(t) + v * std::sin(t)) * radius);
    }
    glEnd();
  }
}

void Disc(glm::vec3 c, float radius, Color color, int slices) {
  glColor4f(color.x, color.y, color.z, color.w);
  glShadeModel(GL_FLAT);
  glBegin(GL_TRIANGLE_FAN);
  Vertex(c);
  for (int k = 0; k <= slices; ++k) {
    const float t = 2 * kPi * float(k) / float(slices);
    Vertex(c + glm::vec3(std::cos(t), 0.0f, std::sin(t)) * radius);
  }
  glEnd();
  glShadeModel(GL_SMOOTH);
}

void Ring(glm::vec3 c, float inner, float outer, Color color, int slices) {
  glColor4f(color.x, color.y, color.z, color.w);
  glShadeModel(GL_FLAT);
  glBegin(GL_QUAD_STRIP);
  for (int k = 0; k <= slices; ++k) {
    const float t = 2 * kPi * float(k) / float(slices);
    const glm::vec3 d(std::cos(t), 0.0f, std::sin(t));
    Vertex(c + d * inner);
    Vertex(c + d * outer);
  }
  glEnd();
  glShadeModel(GL_SMOOTH);
}

}  // namespace hushwing::desktop
