// Inside the physics facade: bodies in Bullet's collision world, the pose sync, exact tests for
// the simple shapes, and the contact pass of each physics step. Engine code only.
#pragma once

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/physics.h"
#include "engine/physics/ray_index.h"

namespace engine {

class CharacterController;
struct BodyInput;

// One enabled collider in the collision world. The simple shapes also keep their world-space
// form so that queries test them exactly, without Bullet's iterative narrow phase.
struct PhysicsBody : btCollisionObject {
  using Kind = Collider::Shape::Kind;

  Collider* owner = nullptr;
  uint32_t serial = 0;  // unique per body, never reused: pairs and events key on it
  Kind kind = Kind::Box;
  bool trigger = false;
  bool controller = false;  // a character controller's capsule
  bool moving = false;      // has a rigidbody or is a controller: gets notifications
  int layerBit = 1;
  float contactOffset = 0.0f;

  // World-space shape: box centre, axes and half extents; sphere centre and radius;
  // capsule segment and radius.
  glm::vec3 center{0.0f};
  glm::mat3 axes{1.0f};
  glm::vec3 half{0.5f};
  float radius = 0.5f;
  glm::vec3 segA{0.0f}, segB{0.0f};

  // What the last sync read, to skip unchanged bodies.
  glm::vec3 syncedPosition{NAN};
  glm::quat syncedRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 syncedScale{NAN};
  Collider::Shape syncedShape;
  bool syncedTrigger = false;
  int syncedLayer = -1;

  // Where rays find it: a leaf of the ray index, or the loose list.
  int indexSlot = -1;
  int looseSlot = -1;
  uint64_t changedAt = 0;  // the step of its last rebuild

  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> meshData;
  std::unique_ptr<btCollisionShape> meshShape;  // unscaled mesh under a scaled wrapper
};

struct RayQuery {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
  float maxDistance = 0.0f;
  int layerMask = kDefaultRaycastLayers;
  bool hitTriggers = true;
};

// Exact ray tests against one body's world-space shape; false when the ray misses, starts inside
// or the hit is beyond `maxT`. On a hit, `t` is the distance and `normal` the surface normal.
bool RayBox(const PhysicsBody& b, glm::vec3 o, glm::vec3 d, float maxT, float& t, glm::vec3& normal);
bool RayOrientedBox(glm::vec3 center, const glm::mat3& axes, glm::vec3 half, glm::vec3 o, glm::vec3 d, float maxT,
                    float& t, glm::vec3& normal);
// The same from the ray's origin already in the box's frame (BoxFrameOf its offset from the centre):
// many rays from one origin share that part.
bool RayOrientedBoxFrom(glm::vec3 local, const glm::mat3& axes, glm::vec3 half, glm::vec3 d, float maxT, float& t,
                        glm::vec3& normal);

// RayOrientedBoxFrom for a level ray and an upright box, inlined where many such tests run.
[[gnu::always_inline]] inline bool RayUprightBoxFrom(glm::vec3 local, const glm::mat3& axes, glm::vec3 half,
                                                     glm::vec3 d, float maxT, float& t, glm::vec3& normal) {
  return detail::RaySlabs<true>(local, axes, half, d, maxT, t, normal);
}
inline glm::vec3 BoxFrameOf(const glm::mat3& axes, glm::vec3 rel) {
  return {glm::dot(axes[0], rel), glm::dot(axes[1], rel), glm::dot(axes[2], rel)};
}
bool RaySphere(glm::vec3 c, float r, glm::vec3 o, glm::vec3 d, float maxT, float& t, glm::vec3& normal);
bool RayCapsule(glm::vec3 a, glm::vec3 b, float r, glm::vec3 o, glm::vec3 d, float maxT, float& t, glm::vec3& normal);
// The first contact of a point moving from `o` along unit `d` with the box of half extents `e`
// (centred, in its own frame) rounded by `rho`; `o` lies outside it. `normal` is in the box's frame.
bool RayRoundedBox(glm::vec3 o, glm::vec3 d, glm::vec3 e, float rho, float maxT, float& t, glm::vec3& normal);
inline bool IsFinite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The exact test of the body's own shape, whatever its kind.
bool RayBody(const PhysicsBody& b, const RayQuery& q, float maxT, float& t, glm::vec3& normal);

glm::vec3 ClosestOnSegment(glm::vec3 a, glm::vec3 b, glm::vec3 p);
// The point of a box body nearest to p (p itself when inside).
glm::vec3 ClosestOnBox(const PhysicsBody& b, glm::vec3 p);
// Whether the body's shape touches or lies inside the sphere.
bool SphereTouches(const PhysicsBody& b, glm::vec3 c, float r);

class PhysicsWorld {
 public:
  static PhysicsWorld& Get();
  // Null until something has used physics; for destructors, which must not create it.
  static PhysicsWorld* IfCreated();

  void Add(Collider& collider);
  void Remove(Collider& collider);
  // A rigidbody appeared or went away: which bodies get notifications may have changed.
  void RigidbodiesChanged() { movingDirty_ = true; }

  // Reads every body.
  void SyncAll();
  // Reads the bodies that may have changed: those outside the ray index (new, moving or lately
  // moved) and those whose transform, or one above it, was set since the last sync.
  void SyncChanged();
  // Reads one collider's pose and settings; true when something changed.
  bool Sync(PhysicsBody& body);
  // Reads them even when nothing seems to have changed.
  void Resync(PhysicsBody& body);
  // The serial of the collider's body, 0 when it has none.
  uint32_t BodySerial(const Collider& collider) const;
  // The collider's body, null while it has none.
  static PhysicsBody* BodyOf(const Collider& collider) { return collider.body_; }
  // The physics step: sync, find contacts of moving bodies, deliver notifications.
  void Step();

  bool Raycast(const RayQuery& ray, RaycastHit* hit);
  // The leaves of the still bodies (the ray index) on the mask whose bounds come within `reach`
  // of `origin`; they stay good while stillVersion() holds.
  void GatherStill(glm::vec3 origin, float reach, int layerMask, bool hitTriggers, std::vector<RayIndex::Leaf>& out) const {
    index_.Gather(origin, reach, layerMask, hitTriggers, out);
  }
  uint64_t stillVersion() const { return index_.version(); }
  // The same for the bodies not in the index (moving, or not settled yet), as they stand now.
  void GatherLoose(glm::vec3 origin, float reach, int layerMask, bool hitTriggers, std::vector<RayIndex::Leaf>& out) const;
  // Calls `sink(body)` for every body touching the sphere until it returns false.
  template <typename Sink>
  void Overlap(glm::vec3 center, float radius, int layerMask, bool hitTriggers, Sink&& sink);

  // A capsule sweep against solid bodies, for the character controller. `self` and the bodies
  // of its object tree are ignored; triggers crossed before the hit are noted for the next step.
  struct SweepHit {
    float distance = 0.0f;
    glm::vec3 point{0.0f};   // on the surface hit
    glm::vec3 normal{0.0f};  // of that surface, towards the capsule
    const PhysicsBody* body = nullptr;
  };
  // `ignore` lists bodies to pass through (ones the capsule only grazes).
  bool SweepController(PhysicsBody& self, glm::vec3 from, glm::vec3 to, SweepHit& hit,
                       std::span<const PhysicsBody* const> ignore = {});
  // Notes every trigger the controller's capsule crosses between the two centres.
  void NoteCrossedTriggers(PhysicsBody& self, glm::vec3 from, glm::vec3 to);
  void NotePassedTrigger(PhysicsBody& controller, PhysicsBody& trigger);
  // Pushes a controller's capsule out of the solid bodies it overlaps; returns the correction.
  glm::vec3 Depenetrate(PhysicsBody& self, glm::vec3 position);

  // Bodies in contact with `collider` at the last step, for conveyor belts.
  template <typename Fn>
  void ForEachContact(const Collider& collider, Fn&& fn) const;

  bool queriesHitTriggers = true;
  uint64_t raycastCount = 0;  // wraps after 2^64 rays, long after anyone reads it

 private:
  PhysicsWorld();
  static void InstallHooks();

  struct Pair {
    PhysicsBody* a = nullptr;  // lower serial
    PhysicsBody* b = nullptr;
    bool trigger = false;
    bool touching = false;  // at the last step
    bool seen = false;      // during this step
    bool passed = false;    // a controller crossed the trigger since the last step
    ContactPoint contact;   // normal from b towards a
  };
  static uint64_t Key(const PhysicsBody& a, const PhysicsBody& b);
  // The pair of this key, made from a recycled node when new: contacts that come and go as the
  // hero walks allocate nothing once warmed up.
  Pair& PairFor(uint64_t key);
  std::map<uint64_t, Pair>::iterator ErasePair(std::map<uint64_t, Pair>::iterator it);
  void RefreshMoving();
  // Tops the spare pair records up to a room sized from the moving bodies, when they change:
  // pairs that start touching during play take a spare and allocate nothing.
  void ReservePairs();
  static BodyInput ReadInput(const Collider& collider);
  void Rebuild(PhysicsBody& body, const BodyInput& in);
  void BuildMesh(PhysicsBody& body, const MeshCollider& collider, glm::vec3 scale);
  // Into Bullet's broadphase with its new bounds, or out of it when they are out of reach.
  void PlaceInBroadphase(PhysicsBody& body);
  void FindContacts(PhysicsBody& body);
  // Every body whose bounds meet the box, into `out`.
  void GatherNear(glm::vec3 lo, glm::vec3 hi, std::vector<PhysicsBody*>& out);
  // Every body whose bounds meet the upright capsule's anywhere along a..b (with the exact tests'
  // clearance), into nearBodies_.
  void GatherAlong(const btCapsuleShape& capsule, glm::vec3 a, glm::vec3 b);
  bool Distance(const PhysicsBody& a, const PhysicsBody& b, ContactPoint& contact) const;
  void Deliver();
  void SyncTree(Transform& t);
  void MakeLoose(PhysicsBody& body);
  void Unloose(PhysicsBody& body);
  // Moves loose bodies that have kept still long enough into the ray index.
  void Settle();
  bool RaycastAll(const RayQuery& ray, const RaySlab& slab, RayBest& best);
  // The controller's sweep from a to b by the exact tests of the shapes it meets that `filter`
  // lets through: the nearest hit at `fraction` of the way; false when one of them is left to
  // Bullet's cast.
  bool SweepExactly(const btCapsuleShape& capsule, glm::vec3 a, glm::vec3 b,
                    const btCollisionWorld::ConvexResultCallback& filter, float& fraction, glm::vec3& point,
                    glm::vec3& normal, const PhysicsBody*& target);

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btCollisionWorld world_{&dispatcher_, &broadphase_, &config_};

  struct RayNode {
    const btDbvtNode* node;
    float t;  // where the ray enters the node's box
  };
  std::vector<RayNode> rayStack_;         // kept between casts: casting allocates nothing
  std::vector<PhysicsBody*> nearBodies_;  // the same for the controller's sweeps and contacts
  int unlayered_ = 0;                     // bodies on a layer without a bit
  RayIndex index_;
  std::vector<PhysicsBody*> loose_;  // bodies outside the index
  // Loose bodies past this count are found through Bullet's tree instead of one by one.
  static constexpr size_t kLooseScan = 48;
  int looseLayers_ = 0;              // their layer bits
  std::vector<PhysicsBody*> settling_;
  uint64_t steps_ = 0;
  std::vector<PhysicsBody*> bodies_;  // in order of enabling
  std::vector<PhysicsBody*> moving_;
  std::map<uint64_t, Pair> pairs_;
  std::vector<std::map<uint64_t, Pair>::node_type> sparePairs_;
  uint32_t nextSerial_ = 1;
  bool movingDirty_ = true;
  bool treeDirty_ = false;
};

template <typename Sink>
void PhysicsWorld::Overlap(glm::vec3 center, float radius, int layerMask, bool hitTriggers, Sink&& sink) {
  // A body the sphere touches has bounds that meet the sphere's box: the still bodies come from
  // the ray index, whose branches off the mask are skipped whole, the loose ones from their list.
  const glm::vec3 lo = center - radius, hi = center + radius;
  if (!index_.ForEachInBox(lo, hi, layerMask, hitTriggers, [&](const RayIndex::Leaf& leaf) {
        return !SphereTouches(*leaf.body, center, radius) || sink(const_cast<PhysicsBody&>(*leaf.body));
      }))
    return;
  if (!(looseLayers_ & layerMask)) return;
  if (loose_.size() <= kLooseScan) {
    for (size_t i = 0; i < loose_.size(); ++i) {
      PhysicsBody& b = *loose_[i];
      const btBroadphaseProxy* proxy = b.getBroadphaseHandle();
      if (!proxy || !(b.layerBit & layerMask) || (b.trigger && !hitTriggers)) continue;
      const glm::vec3 blo(proxy->m_aabbMin.x(), proxy->m_aabbMin.y(), proxy->m_aabbMin.z());
      const glm::vec3 bhi(proxy->m_aabbMax.x(), proxy->m_aabbMax.y(), proxy->m_aabbMax.z());
      if (blo.x > hi.x || bhi.x < lo.x || blo.y > hi.y || bhi.y < lo.y || blo.z > hi.z || bhi.z < lo.z) continue;
      if (SphereTouches(b, center, radius) && !sink(b)) return;
    }
    return;
  }
  // Many loose bodies (a level's first steps): Bullet's tree finds them; the indexed ones are done.
  struct Callback final : btBroadphaseAabbCallback {
    glm::vec3 c;
    float r;
    int mask;
    bool triggers;
    Sink* sink;
    bool open = true;
    bool process(const btBroadphaseProxy* proxy) override {
      if (!open) return false;
      auto* body = static_cast<PhysicsBody*>(proxy->m_clientObject);
      if (body->indexSlot >= 0 || !(body->layerBit & mask) || (body->trigger && !triggers)) return true;
      if (SphereTouches(*body, c, r)) open = (*sink)(*body);
      return open;
    }
  } cb;
  cb.c = center;
  cb.r = radius;
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  cb.sink = &sink;
  broadphase_.aabbTest(btVector3(lo.x, lo.y, lo.z), btVector3(hi.x, hi.y, hi.z), cb);
}

template <typename Fn>
void PhysicsWorld::ForEachContact(const Collider& collider, Fn&& fn) const {
  const PhysicsBody* self = collider.body();
  if (!self) return;
  for (const auto& [key, pair] : pairs_) {
    if (!pair.touching || pair.trigger) continue;
    if (pair.a == self)
      fn(*pair.b);
    else if (pair.b == self)
      fn(*pair.a);
  }
}

}  // namespace engine
