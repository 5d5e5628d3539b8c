// The vision cone a guard shows: a flat fan of horizontal rays from the object's origin, cut off
// by obstacles, rebuilt as a mesh every frame; and every 0.2 s the list of targets in plain view.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/routine.h"
#include "engine/media/animator.h"
#include "engine/physics/physics.h"
#include "engine/physics/ray_fan.h"
#include "engine/render/mesh.h"

namespace hushwing::gameplay {

class FieldOfView : public engine::Behaviour {
 public:
  struct ViewCastInfo {
    bool hit = false;
    glm::vec3 point{0.0f};
    float dst = 0.0f;
    float angle = 0.0f;         // the ray's yaw, degrees
    glm::vec3 direction{0.0f};  // of the ray, when known
  };
  // An obstacle edge between two rays; the zero vector stands for "no point".
  struct EdgeInfo {
    glm::vec3 pointA{0.0f};
    glm::vec3 pointB{0.0f};
  };

  float viewRadius = 0.0f;
  float viewAngle = 0.0f;  // full opening, degrees
  engine::LayerMask targetMask;
  engine::LayerMask obstacleMask;
  std::vector<engine::Ref<engine::GameObject>> visibleTargets;  // from the last search
  float meshResolution = 0.0f;                                  // rays per degree
  int edgeResolveIterations = 0;
  float edgeDstThreshold = 0.0f;
  engine::Ref<engine::MeshFilter> viewMeshFilter;
  std::shared_ptr<engine::Mesh> viewMesh;  // "View Mesh", made at start
  engine::Ref<engine::Animator> attack;

  void Start() override;
  void LateUpdate() override { DrawFieldOfView(); }

  engine::Routine FindTargetsWithDelay(float delay);
  void FindVisibleTargets();
  void DrawFieldOfView();
  ViewCastInfo ViewCast(float globalAngle) const;
  EdgeInfo FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast);
  // (sin a, 0, cos a); a local angle gets the object's yaw added first.
  glm::vec3 DirFromAngle(float angleInDegrees, bool angleIsGlobal) const;
  // For animation or interface events in content.
  void StartAttackingPlayer();

 private:
  // An edge between two rays, narrowed down by bisection (in EdgeLanes): the first rays on
  // either side (a search that does not bisect keeps its latest here while it runs), and the
  // points of the last.
  struct EdgeSearch {
    float minAngle = 0.0f, maxAngle = 0.0f;
    glm::vec3 minDir{0.0f}, maxDir{0.0f};
    glm::vec3 minPoint{0.0f}, maxPoint{0.0f};  // zero until a ray lands on that side
    bool firstHit = false;  // the first ray's answer, which every later one is measured against
    float firstDst = 0.0f;
    int ray = 0;  // the fan's ray after the edge
    // Its first step bisected. Every later one does then too: the halves are less than a right
    // angle apart, so their sum is longer than one.
    bool bisects = false;
    // From the first ray on each side; the points wait for the bisection.
    static EdgeSearch Between(float minAngle, glm::vec3 minDir, float maxAngle, glm::vec3 maxDir, bool firstHit,
                              float firstDst, int ray);
    // Its next ray is the sum of the last two, normalised: true of every step once of the first.
    bool Bisects() const;
  };
  // Four searches side by side while they run, so that a step of four takes the same
  // operations as one: the filling of the last four bisects a quarter turn and casts no ray.
  struct alignas(16) EdgeLanes {
    float minX[4], minY[4], minZ[4], maxX[4], maxY[4], maxZ[4];
    float minAngle[4], maxAngle[4];  // kept only while a search does not bisect
    float firstHit[4], firstDst[4];  // the first answer, hit as 1 or 0
    float minStep[4], maxStep[4];    // the step of each side's last ray, -1 for none yet
  };
  // A step's rows in Scratch::edgeSteps: its rays, the same normalised as the fan tests them,
  // and the fan's answers (-1 for none).
  enum StepRow : size_t { kDirX, kDirY, kDirZ, kUnitX, kUnitY, kUnitZ, kDistance, kStepRows };
  // Through the fan gathered for this frame's cone.
  EdgeInfo FindEdgeInFan(ViewCastInfo minViewCast, ViewCastInfo maxViewCast);
  // Runs edgeResolveIterations steps of every search in edges_, each step one batch of rays.
  void ResolveEdges();

  // Grows every buffer, the mesh's included, to the most a cone of `stepCount` steps can need
  // (each step may add two edge points), so that no frame has to.
  void Reserve(int stepCount);

  // What one rebuild works in, shared by every cone of the thread (cones are drawn one after
  // another): one set stays in the cache however many guards there are. Kept across frames, grown
  // to the largest cone, so that a steady-state rebuild allocates nothing.
  struct Scratch {
    int reservedSteps = -1;
    std::vector<glm::vec3> directions;         // of the fan's rays, cast as one batch
    std::vector<engine::RayFan::Hit> fanHits;  // their answers
    std::vector<EdgeSearch> edges;             // the edges found between them
    std::vector<engine::RayFan::Among> edgeAmong;  // the colliders each edge's rays can meet
    std::vector<EdgeLanes> edgeLanes;
    // Every step's rays and answers, kStepRows rows a step, each of the edges' count rounded up
    // to whole fours: the points wait for the last step.
    std::vector<float> edgeSteps;
  };
  static Scratch& Shared();

  int reservedSteps_ = -1;        // of this cone's own buffers and mesh
  std::vector<glm::vec2> turns_;  // ray k's turn from the cone's left edge, (cos, sin), for turnsStep_
  float turnsStep_ = NAN;
  std::vector<engine::Ref<engine::Collider>> overlaps_;
  engine::RayFan fan_;  // the obstacles in reach, gathered once a frame
};

}  // namespace hushwing::gameplay
