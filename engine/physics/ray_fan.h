// Many rays from one origin, none longer than a reach: the colliders they can meet are gathered
// once, nearest first, and each ray tests only those, stopping at the first that starts beyond
// its hit so far. A vision cone's fan is the common case. The answers are Physics::Raycast's.
//
// What a ray from the fixed origin needs of a box is worked out once at the gather: the origin in
// the box's frame, and the wedge of directions, seen from above, that can reach its bounds. The
// compass round the origin is cut into sectors, each listing the colliders whose wedge overlaps
// it, nearest first: a ray looks only at its sector's list, and tests exactly only those whose
// wedge holds it.
#pragma once

#include <cstdint>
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
    near_.reserve(kRoom);
    inSector_.reserve(4 * kRoom);
  }

  // Gathers the colliders on `layerMask` within `reach` of `origin`, where queries see them now.
  // Gather again once colliders have moved, been added or gone: each frame, at least.
  void Gather(glm::vec3 origin, float reach, int layerMask = kDefaultRaycastLayers,
              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Physics::Raycast from the gathered origin, no further than the reach.
  bool Raycast(glm::vec3 direction, RaycastHit& hit, float maxDistance) const;

  glm::vec3 origin() const { return origin_; }
  size_t gathered() const { return near_.size(); }

 private:
  // One gathered collider, nearest first.
  struct Near {
    float t;  // where its bounds begin, from the origin: no ray meets it sooner
    // Seen from above, a ray's direction d can reach the bounds only when cross(from, d) >= 0 and
    // cross(d, to) >= 0; an origin above or inside the bounds' footprint gets zero vectors,
    // which let every direction through.
    glm::vec2 from, to;
    float ylo, yhi;  // a level ray stays at the origin's height
    bool box;
    glm::vec3 rel;  // a box: the origin in its frame
    uint32_t leaf;
  };
  glm::vec3 origin_{0.0f};
  float reach_ = 0.0f;
  int layerMask_ = 0;
  bool hitTriggers_ = true;
  static constexpr int kSectors = 64;
  std::vector<RayIndex::Leaf> leaves_;
  std::vector<Near> near_;
  uint32_t sectorStart_[kSectors + 1] = {};  // sector s lists inSector_[start[s]] .. [start[s + 1]]
  std::vector<uint32_t> inSector_;           // indices into near_, nearest first in each sector

  void SortIntoSectors();
  bool Test(const Near& n, const RayQuery& q, glm::vec2 flat, RayBest& best) const;
};

}  // namespace engine
