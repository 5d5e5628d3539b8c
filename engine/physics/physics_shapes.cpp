// Exact ray and sphere tests for boxes, spheres and capsules; meshes go through Bullet.
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.h"

namespace engine {

// Tests against the half extents that PhysicsWorld::Rebuild stores, not against Bullet's box,
// which is padded to a minimum thickness.
bool RayBox(const PhysicsBody& b, glm::vec3 o, glm::vec3 d, float maxT, float& t, glm::vec3& normal) {
  return RayOrientedBox(b.center, b.axes, b.half, o, d, maxT, t, normal);
}

// Only the origin is moved into the box's frame here; the direction goes on in world space,
// together with the axes.
bool RayOrientedBox(glm::vec3 center, const glm::mat3& axes, glm::vec3 half, glm::vec3 o, glm::vec3 d, float maxT,
                    float& t, glm::vec3& normal) {
  return RayOrientedBoxFrom(BoxFrameOf(axes, o - center), axes, half, d, maxT, t, normal);
}

bool RayOrientedBoxFrom(glm::vec3 local, const glm::mat3& axes, glm::vec3 half, glm::vec3 d, float maxT, float& t,
                        glm::vec3& normal) {
  return detail::RaySlabs<false>(local, axes, half, d, maxT, t, normal);
}

// Solves t*t + 2*b*t + cc = 0, which holds only for a unit d. Starting 5 before the centre of a
// sphere of radius 1 gives b = -5, cc = 24, disc = 1 and a hit at 4. On a miss, t and normal keep
// their old values.
bool RaySphere(glm::vec3 c, float r, glm::vec3 o, glm::vec3 d, float maxT, float& t, glm::vec3& normal) {
  const glm::vec3 m = o - c;
  const float b = glm::dot(m, d);
  const float cc = glm::dot(m, m) - r * r;
  // An origin exactly on the surface gets past this test: heading inwards it hits at 0, heading
  // outwards the root is -2b, which the range test below rejects.
  if (cc < 0.0f || (cc > 0.0f && b > 0.0f)) return false;  // inside, or outside and moving away
  const float disc = b * b - cc;
  if (disc < 0.0f) return false;
  const float hit = -b - std::sqrt(disc);
  if (hit < 0.0f || hit > maxT) return false;
  t = hit;
  normal = (m + d * hit) / r;
  return true;
}

glm::vec3 ClosestOnSegment(glm::vec3 a, glm::vec3 b, glm::vec3 p) {
  const glm::vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  // A capsule no taller than its two caps has a segment of zero length; dividing by len2 would
  // then give NaN.
  if (len2 <= 0.0f) return a;
  return a + ab * std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
}

glm::vec3 ClosestOnBox(const PhysicsBody& b, glm::vec3 p) {
  const glm::vec3 rel = p - b.center;
  glm::vec3 out = b.center;
  // A point inside the box comes back as itself, up to rounding, so RefineContact then sees no
  // distance and keeps Bullet's answer.
  for (int i = 0; i < 3; ++i) out += b.axes[i] * std::clamp(glm::dot(b.axes[i], rel), -b.half[i], b.half[i]);
  return out;
}

namespace {

float Distance2(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 d = a - b;
  return glm::dot(d, d);
}

}  // namespace

bool RayCapsule(glm::vec3 a, glm::vec3 b, float r, glm::vec3 o, glm::vec3 d, float maxT, float& t, glm::vec3& normal) {
  // Needed for the caps too: from the middle of a long capsule a ray along its axis would
  // otherwise hit the inner side of a cap's sphere.
  if (Distance2(ClosestOnSegment(a, b, o), o) < r * r) return false;  // starts inside
  bool hit = false;
  float best = maxT;
  // The cylinder between the caps.
  const glm::vec3 ba = b - a, oa = o - a;
  const float baba = glm::dot(ba, ba), bard = glm::dot(ba, d), baoa = glm::dot(ba, oa);
  // k2 / baba is the squared sine of the angle between ray and axis. Near zero the ray runs along
  // the axis, the division below would blow up, and only the caps can be hit first.
  const float k2 = baba - bard * bard;
  if (baba > 0.0f && k2 > 1e-12f * baba) {
    const float k1 = baba * glm::dot(oa, d) - baoa * bard;
    const float k0 = baba * glm::dot(oa, oa) - baoa * baoa - r * r * baba;
    const float h = k1 * k1 - k2 * k0;
    if (h >= 0.0f) {
      const float tc = (-k1 - std::sqrt(h)) / k2;
      // y is the hit's place along the axis times baba. With a = (0,-1,0), b = (0,1,0), r = 0.5
      // and a ray from (-3,0,0) along +x, baba = 4, tc = 2.5 and y = 2: halfway, so the side is
      // hit.
      const float y = baoa + tc * bard;
      if (tc >= 0.0f && tc <= best && y > 0.0f && y < baba) {
        best = tc;
        normal = (oa + d * tc - ba * (y / baba)) / r;
        hit = true;
      }
    }
  }
  // The two caps.
  float tc;
  glm::vec3 n;
  // Passing best as the limit lets a cap replace the side's hit only when it is no farther.
  if (RaySphere(a, r, o, d, best, tc, n)) best = tc, normal = n, hit = true;
  if (RaySphere(b, r, o, d, best, tc, n)) best = tc, normal = n, hit = true;
  if (hit) t = best;
  return hit;
}

// Works in the box's own frame, centred on the origin: e is the half size before rounding, and d
// must be of unit length for the capsule tests.
bool RayRoundedBox(glm::vec3 o, glm::vec3 d, glm::vec3 e, float rho, float maxT, float& t, glm::vec3& normal) {
  // The rounded box is the union of three slabs (the box grown by rho along one axis) and the
  // twelve edge capsules; its first hit is the first hit of any of them. The box grown by rho
  // along every axis holds them all: most rays miss it, and those that enter it through a face
  // region hit that face first.
  const glm::mat3 identity(1.0f);
  float tb;
  glm::vec3 nb;
  // A start within the grown box may still be outside the rounded one, near an edge or corner, so
  // it skips the shortcut and takes the full test.
  const bool startsOutside = std::abs(o.x) > e.x + rho || std::abs(o.y) > e.y + rho || std::abs(o.z) > e.z + rho;
  if (startsOutside) {
    if (!RayOrientedBoxFrom(o, identity, e + rho, d, maxT, tb, nb)) return false;
    const glm::vec3 p = o + d * tb;
    // With e = (1,1,1) and rho = 0.5, entry at (1.5, 0.2, 0.3) exceeds e on one axis and lies on a
    // flat face. Entry at (1.5, 1.2, 0) exceeds it on two, where the rounded edge lies deeper or
    // is missed.
    const int outside = int(std::abs(p.x) > e.x) + int(std::abs(p.y) > e.y) + int(std::abs(p.z) > e.z);
    if (outside <= 1) {
      t = tb;
      normal = nb;
      return true;
    }
  }
  bool hit = false;
  float best = maxT;
  for (int axis = 0; axis < 3; ++axis) {
    glm::vec3 grown = e;
    grown[axis] += rho;
    if (RayOrientedBoxFrom(o, identity, grown, d, best, tb, nb)) best = tb, normal = nb, hit = true;
  }
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (int corner = 0; corner < 4; ++corner) {
      glm::vec3 a(0.0f);
      // The two bits of corner pick the signs on the other two axes, giving the four edges
      // parallel to this one. The capsules' end spheres also round the box's corners.
      a[u] = (corner & 1) ? e[u] : -e[u];
      a[v] = (corner & 2) ? e[v] : -e[v];
      glm::vec3 b = a;
      a[axis] = -e[axis];
      b[axis] = e[axis];
      if (RayCapsule(a, b, rho, o, d, best, tb, nb)) best = tb, normal = nb, hit = true;
    }
  }
  if (hit) t = best;
  return hit;
}

namespace {

// Closest point on triangle abc to p (Ericson, Real-Time Collision Detection 5.1.5).
glm::vec3 ClosestOnTriangle(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0.0f && d2 <= 0.0f) return a;
  const glm::vec3 bp = p - b;
  const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) return b;
  // vc, vb and va are the unscaled weights of c, b and a. One that is not positive puts p beyond
  // the opposite edge, where the closest point is on that edge if p projects between its ends.
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
  const glm::vec3 cp = p - c;
  const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

struct SphereTriangleTest final : btTriangleCallback {
  glm::vec3 c;
  float r2;
  bool touched = false;
  void processTriangle(btVector3* tri, int, int) override {
    // Bullet's walk cannot be stopped from here, so later triangles are skipped; they must not
    // overwrite a touch already found.
    if (touched) return;
    auto g = [](const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); };
    touched = Distance2(ClosestOnTriangle(c, g(tri[0]), g(tri[1]), g(tri[2])), c) <= r2;
  }
};

bool SphereTouchesMesh(const PhysicsBody& b, glm::vec3 c, float r) {
  auto* mesh = dynamic_cast<const btConcaveShape*>(b.getCollisionShape());
  // A mesh without valid triangles holds an empty shape, which fails this cast and touches
  // nothing.
  if (!mesh) return false;
  // The body's transform has no scale, as that is built into the shape, so r holds unchanged in
  // the mesh's frame.
  const btVector3 local = b.getWorldTransform().invXform(btVector3(c.x, c.y, c.z));
  SphereTriangleTest test;
  test.c = glm::vec3(local.x(), local.y(), local.z());
  test.r2 = r * r;
  const btVector3 ext(r, r, r);
  mesh->processAllTriangles(&test, local - ext, local + ext);
  return test.touched;
}

}  // namespace

bool SphereTouches(const PhysicsBody& b, glm::vec3 c, float r) {
  switch (b.kind) {
    case PhysicsBody::Kind::Box: {
      const glm::vec3 rel = c - b.center;
      float d2 = 0.0f;
      for (int i = 0; i < 3; ++i) {
        const float x = glm::dot(b.axes[i], rel);
        const float out = std::abs(x) - b.half[i];
        // Only the excess beyond each face counts, so a centre inside gives 0 and touches.
        if (out > 0.0f) d2 += out * out;
      }
      return d2 <= r * r;
    }
    case PhysicsBody::Kind::Sphere: {
      const float rr = r + b.radius;
      return Distance2(c, b.center) <= rr * rr;
    }
    case PhysicsBody::Kind::Capsule: {
      const float rr = r + b.radius;
      return Distance2(ClosestOnSegment(b.segA, b.segB, c), c) <= rr * rr;
    }
    case PhysicsBody::Kind::Mesh: return SphereTouchesMesh(b, c, r);
  }
  return false;
}

}  // namespace engine
