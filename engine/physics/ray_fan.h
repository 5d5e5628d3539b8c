// Many rays from one origin, none longer than a reach: the colliders they can meet are gathered
// once, nearest first, and each ray tests only those, stopping at the first that starts beyond
// its hit so far. A vision cone's fan is the common case. The answers are Physics::Raycast's.
//
// What a ray from the fixed origin needs of a box is worked out once at the gather: the origin in
// the box's frame, and the wedge of directions, seen from above, that can reach its bounds. The
// culling data is laid out four colliders at a time, so that one ray weeds out four at once; a
// batch of rays goes the other way round, each collider against four rays at a time, with the
// same exact box test in every lane.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/physics.h"
#include "engine/physics/ray_index.h"

namespace engine {

class RayFan {
 public:
  // Room for this many colliders in reach before the buffers grow: gathers in a frame allocate
  // nothing.
  static constexpr size_t kRoom = 256;
  RayFan() {
    leaves_.reserve(kRoom);
    reached_.reserve(kRoom);
    bounds_.reserve(kRoom / 4);
    near_.reserve(kRoom);
    cull_.reserve(kRoom / 4);
    faces_.reserve(kRoom * kFaceSlots);
  }

  // One answer of a batch: Physics::Raycast's distance, point and normal (not the collider).
  struct Hit {
    bool hit = false;
    float distance = 0.0f;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
  };

  // Gathers the colliders on `layerMask` within `reach` of `origin`, where queries see them now.
  // Gather again once colliders have moved, been added or gone: each frame, at least.
  void Gather(glm::vec3 origin, float reach, int layerMask = kDefaultRaycastLayers,
              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // The same for rays that will all lie between `a` and `b` (along a * s + b * t for some
  // s, t >= 0) until the next gather: the colliders outside that wedge are left out. Both zero
  // lets every direction through.
  void GatherBetween(glm::vec3 origin, float reach, glm::vec3 a, glm::vec3 b, int layerMask,
                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Physics::Raycast from the gathered origin, no further than the reach.
  bool Raycast(glm::vec3 direction, RaycastHit& hit, float maxDistance) const;
  // The same for every direction at once: out[i] answers directions[i] (out is at least as long).
  // Rays that turn one way by less than half a turn, as a cone's do, go as one pass over the
  // colliders; others one by one.
  void Raycast(std::span<const glm::vec3> directions, std::span<Hit> out, float maxDistance) const;

  // Some of the gathered colliders, nearest first, as bits; or all of them.
  struct Among {
    uint64_t bits[2] = {0, 0};
    bool all = true;
  };
  // The gathered colliders that a ray between `a` and `b` may meet, where between means along
  // a * s + b * t for some s, t >= 0: what the rays of a search that bisects two rays need to test.
  // It holds until the next gather.
  Among Between(glm::vec3 a, glm::vec3 b) const;
  // The distance of each ray's nearest hit, or -1 where it meets nothing: Physics::Raycast's
  // distance along a direction whose normalised form (divided by its glm::length) is
  // (x[i], y[i], z[i]), tested against among[i] only (each direction must lie between the two
  // that gave it). The caller normalises, as it needs the unit directions for its points anyway;
  // a direction whose length is not finite or below 1e-12 must not be passed.
  void Distances(std::span<const float> x, std::span<const float> y, std::span<const float> z,
                 std::span<const Among> among, std::span<float> out, float maxDistance) const;

  glm::vec3 origin() const { return origin_; }
  size_t gathered() const { return near_.size(); }

 private:
  // One gathered collider, nearest first: what its exact test needs.
  struct Near : detail::SlabFaces {
    float t;         // where its bounds begin, from the origin: no ray meets it sooner
    bool box;
    bool levelMiss;  // a level ray, at the origin's height, passes over or under it
    bool upright;    // a box whose second axis is vertical: level rays run along its top and bottom
    uint32_t leaf;
    glm::vec2 from, to;  // its wedge, as in Cull
    glm::mat3 axes;      // a box's axes, with its slabs (SlabFaces) from the origin
  };
  // Four gathered colliders, in the order of near_; the last group is filled up with colliders
  // that no ray reaches.
  struct alignas(16) Cull {
    float t[4];
    float levelT[4];  // t, or infinity for a collider that level rays pass
    // Seen from above, a ray's direction d can reach the bounds only when cross(from, d) >= 0 and
    // cross(d, to) >= 0; an origin above or inside the bounds' footprint gets zero vectors,
    // which let every direction through.
    float fromX[4], fromZ[4], toX[4], toZ[4];
    // Below zero, how far a cross product with a wedge edge may round below zero: far more
    // than rays bisected from a pair stray off their plane.
    float slack[4];
  };
  glm::vec3 origin_{0.0f};
  float reach_ = 0.0f;
  int layerMask_ = 0;
  bool hitTriggers_ = true;
  // The still bodies' leaves first, gathered a margin beyond the reach round stillOrigin_ and
  // kept while the origin stays within the margin and the index does not change; then the loose
  // bodies', gathered every time.
  std::vector<RayIndex::Leaf> leaves_;
  size_t still_ = 0;
  uint64_t stillVersion_ = 0;  // 0: nothing kept
  glm::vec3 stillOrigin_{0.0f};
  float stillReach_ = 0.0f;
  int keptMask_ = 0;
  bool keptTriggers_ = false;
  // How far the origin may move, as a share of the reach, before the still leaves are gathered
  // again: a wider margin gathers more leaves less often.
  static constexpr float kStillMargin = 1.0f / 16.0f;
  // A leaf in reach and in the rays' way, before its set-up.
  struct Reached {
    float t;
    uint32_t leaf;
  };
  std::vector<Reached> reached_;
  // The leaves' bounds four side by side, in the order of leaves_, for the first pass of a
  // set-up; the last four are filled up with bounds beyond every reach. The still leaves' stay
  // while they are kept: only those from boundsFrom_ on are written again.
  struct alignas(16) Bounds {
    float loX[4], loY[4], loZ[4], hiX[4], hiY[4], hiZ[4];
  };
  std::vector<Bounds> bounds_;
  size_t boundsFrom_ = 0;
  // A batch's answers name the face a ray met by its slot here: kFaceSlots to each of leaves_, a
  // box's outward normals by axis, the plus side first; other shapes answer their own. Written
  // with the bounds.
  static constexpr size_t kFaceSlots = 8, kOwnNormal = 6;
  std::vector<glm::vec3> faces_;
  void FillBounds();
  std::vector<Near> near_;
  std::vector<Cull> cull_;
  // near_ and cull_ were set up from the kept still leaves alone, at origin_, for rays between
  // aimA_ and aimB_: they stand while none of that changes.
  bool setUp_ = false;
  glm::vec3 aimA_{0.0f}, aimB_{0.0f};

  // The nearest collider a ray meets, into `best`, and the ray's unit direction; false for none.
  // Every single ray goes through here, uncounted.
  [[gnu::always_inline]] inline bool Nearest(glm::vec3 direction, float maxDistance, const Among& among, RayBest& best,
                                             glm::vec3& unit) const;
  // The same along a unit direction, no further than best.best (at most the reach, which is
  // `reach`): true when it met something.
  [[gnu::always_inline]] inline bool NearestAlong(glm::vec3 unit, float reach, const Among& among, RayBest& best) const;
  // One ray of a batch, answered into its Hit (whose other fields a miss leaves as they were).
  [[gnu::always_inline]] inline void CastOne(glm::vec3 direction, float maxDistance, const Among& among, Hit& out) const;
  static constexpr size_t kFewRays = 12;
  void CastChunk(const glm::vec3* directions, Hit* out, int count, float maxDistance) const;
};

}  // namespace engine
