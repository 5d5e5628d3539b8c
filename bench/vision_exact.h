// The exact answers of the vision workload's queries, for checking the fast ones: every obstacle
// tested in double precision, no broadphase.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "bench/vision_workload.h"

namespace hushwing::bench::vision {

struct ExactWorld {
  struct Box {
    glm::dvec3 c, ax, az, h;
  };
  std::vector<Box> boxes;
  glm::dvec3 hero;

  explicit ExactWorld(const Layout& l) : hero(l.hero) {
    for (const Obstacle& o : l.obstacles) {
      // Yaw about +y: local x goes to (cos, 0, -sin), local z to (sin, 0, cos).
      const double c = std::cos(o.yaw), s = std::sin(o.yaw);
      boxes.push_back({glm::dvec3(o.center), {c, 0, -s}, {s, 0, c}, glm::dvec3(o.half)});
    }
  }
  // Entry distance of the ray into the box, or a negative number.
  static double Enter(const Box& b, glm::dvec3 o, glm::dvec3 d, double maxT) {
    const glm::dvec3 rel = o - b.c;
    double lo = 0.0, hi = maxT;
    const glm::dvec3 axes[3] = {b.ax, {0, 1, 0}, b.az};
    for (int i = 0; i < 3; ++i) {
      const double oi = glm::dot(axes[i], rel), di = glm::dot(axes[i], d);
      if (std::abs(di) < 1e-15) {
        if (std::abs(oi) > b.h[i]) return -1.0;
        continue;
      }
      double t1 = (-b.h[i] - oi) / di, t2 = (b.h[i] - oi) / di;
      if (t1 > t2) std::swap(t1, t2);
      lo = std::max(lo, t1);
      hi = std::min(hi, t2);
      if (lo > hi) return -1.0;
    }
    return lo;
  }
  bool RayTo(glm::dvec3 o, glm::dvec3 d, double maxT, double& dist) const {
    dist = maxT;
    bool hit = false;
    for (const Box& b : boxes)
      if (const double t = Enter(b, o, d, dist); t >= 0.0) dist = t, hit = true;
    return hit;
  }
  // Whether a cone's fan point `p`, seen from `o`, is what an exact ray finds: nothing in the way
  // before it, and on an obstacle's surface unless it lies at the full reach. `tol` absorbs float
  // rounding, so that a ray grazing a corner counts against neither answer.
  bool FanPointAgrees(glm::dvec3 o, glm::dvec3 p, double reach, double tol) const {
    const glm::dvec3 to = p - o;
    const double dist = glm::length(to);
    if (dist > reach + tol || dist < tol) return false;
    const glm::dvec3 d = to / dist;
    for (Box b : boxes) {
      b.h -= tol;
      if (Enter(b, o, d, dist - tol) >= 0.0) return false;
    }
    if (dist >= reach - tol) return true;
    return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
      const glm::dvec3 rel = p - b.c;
      const glm::dvec3 out = glm::abs(glm::dvec3(glm::dot(b.ax, rel), rel.y, glm::dot(b.az, rel))) - b.h;
      return std::max({out.x, out.y, out.z}) >= -tol && std::max({out.x, out.y, out.z}) <= tol;
    });
  }
  // The obstacles whose bounds (the box round each, seen along the world's axes) a ray from `o`
  // along `d` crosses within `dist`: what any exact method has to look at more closely.
  long CrossedBounds(glm::dvec3 o, glm::dvec3 d, double dist) const {
    long n = 0;
    for (const Box& b : boxes) {
      const glm::dvec3 extent = glm::abs(b.ax) * b.h.x + glm::dvec3(0, b.h.y, 0) + glm::abs(b.az) * b.h.z;
      double lo = 0.0, hi = dist;
      for (int i = 0; i < 3 && lo <= hi; ++i) {
        if (std::abs(d[i]) < 1e-15) {
          if (std::abs(o[i] - b.c[i]) > extent[i]) hi = -1.0;
          continue;
        }
        double t1 = (b.c[i] - extent[i] - o[i]) / d[i], t2 = (b.c[i] + extent[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        lo = std::max(lo, t1), hi = std::min(hi, t2);
      }
      n += lo <= hi;
    }
    return n;
  }
  // The obstacles whose bounds come within `reach` of `o`.
  long InReach(glm::dvec3 o, double reach) const {
    long n = 0;
    for (const Box& b : boxes) {
      const glm::dvec3 extent = glm::abs(b.ax) * b.h.x + glm::dvec3(0, b.h.y, 0) + glm::abs(b.az) * b.h.z;
      n += glm::length(glm::max(glm::abs(o - b.c) - extent, 0.0)) <= reach;
    }
    return n;
  }
  // Where the exact ray from `o` through `p` ends, no further than `reach`.
  glm::dvec3 PointAlong(glm::dvec3 o, glm::dvec3 p, double reach) const {
    const glm::dvec3 d = glm::normalize(p - o);
    double dist;
    if (!RayTo(o, d, reach, dist)) dist = reach;
    return o + d * dist;
  }
  bool Ray(glm::vec3 o, glm::vec3 d, float& dist) {
    double t;
    if (!RayTo(o, d, kRayLen, t)) return false;
    dist = float(t);
    return true;
  }
  int Overlap(glm::vec3 o) {
    int n = glm::distance(glm::dvec3(o), hero) <= kSphereR + kHeroR ? 1 : 0;
    for (const Box& b : boxes) {
      const glm::dvec3 rel = glm::dvec3(o) - b.c;
      const glm::dvec3 local(glm::dot(b.ax, rel), rel.y, glm::dot(b.az, rel));
      const glm::dvec3 out = glm::max(glm::abs(local) - b.h, 0.0);
      n += glm::dot(out, out) <= kSphereR * kSphereR ? 1 : 0;
    }
    return n;
  }
  bool SeesHero(glm::vec3 o) {
    const glm::dvec3 to = hero - glm::dvec3(o);
    const double len = glm::length(to), heroAt = len - kHeroR;  // the eye looks at the hero's centre
    double wall;
    return !RayTo(o, to / len, heroAt, wall);
  }
};

}  // namespace hushwing::bench::vision
