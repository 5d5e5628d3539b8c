// Many rays from one origin, none longer than a reach: the colliders they can meet are gathered
// once, nearest first, and each ray tests only those, stopping at the first that starts beyond
// its hit so far. A vision cone's fan is the common case. The answers are Physics::Raycast's.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/physics.h"
#include "engine/physics/ray_index.h"

namespace engine {

class RayFan {
 public:
  // Gathers the colliders on `layerMask` within `reach` of `origin`, where queries see them now.
  // Gather again once colliders have moved, been added or gone: each frame, at least.
  void Gather(glm::vec3 origin, float reach, int layerMask = kDefaultRaycastLayers,
              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Physics::Raycast from the gathered origin, no further than the reach.
  bool Raycast(glm::vec3 direction, RaycastHit& hit, float maxDistance) const;

  glm::vec3 origin() const { return origin_; }
  size_t gathered() const { return leaves_.size(); }

 private:
  struct Near {
    float t;  // where the leaf's bounds begin, from the origin: no ray meets it sooner
    uint32_t leaf;
  };
  glm::vec3 origin_{0.0f};
  float reach_ = 0.0f;
  int layerMask_ = 0;
  bool hitTriggers_ = true;
  std::vector<RayIndex::Leaf> leaves_;
  std::vector<Near> order_;  // nearest first
};

}  // namespace engine
