#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"

namespace engine {

namespace {

constexpr float kContactOffset = 0.01f;
constexpr float kMinExtent = 1e-4f;  // Bullet shapes need some thickness
constexpr float kMaxMargin = 0.04f;

btVector3 Bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }

bool SameVec(glm::vec3 a, glm::vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameQuat(glm::quat a, glm::quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Colliders of one object, or of one rigidbody, never touch each other.
bool SameThing(const PhysicsBody& a, const PhysicsBody& b) {
  if (&a.owner->gameObject() == &b.owner->gameObject()) return true;
  Rigidbody* ra = a.owner->attachedRigidbody();
  return ra && ra == b.owner->attachedRigidbody();
}

// The controller ignores its own object and everything below it.
bool InTreeOf(const PhysicsBody& self, const PhysicsBody& other) {
  return other.owner->transform().IsChildOf(self.owner->transform());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The world's life: one per engine world, rebuilt on World::Reset.

PhysicsWorld::PhysicsWorld() {
  world_.setForceUpdateAllAabbs(false);
  // Nothing reads Bullet's pair cache (contacts are found per moving body at each step), so a
  // moved body's bounds need not be collided against the whole tree to keep it.
  broadphase_.m_deferedcollide = true;
  rayStack_.reserve(128);
  // Room for the bodies round a sweep in a crowded spot: the first crowd a controller walks into
  // must not be the frame that allocates.
  nearBodies_.reserve(64);
}

namespace {
// Never destroyed: colliders of a world that is being torn down still remove their bodies.
PhysicsWorld* gPhysics = nullptr;
}  // namespace

PhysicsWorld* PhysicsWorld::IfCreated() { return gPhysics; }

PhysicsWorld& PhysicsWorld::Get() {
  if (!gPhysics) {
    gPhysics = new PhysicsWorld();
    InstallHooks();
    World::OnReset([] {
      gPhysics->pairs_.clear();
      gPhysics->index_.Clear();
      gPhysics->queriesHitTriggers = true;
      gPhysics->movingDirty_ = true;
      InstallHooks();
    }).Release();
  }
  return *gPhysics;
}

void PhysicsWorld::InstallHooks() {
  World::Get().SetPhysicsStep([] { Get().Step(); });
}

uint64_t PhysicsWorld::Key(const PhysicsBody& a, const PhysicsBody& b) {
  const uint32_t lo = std::min(a.serial, b.serial), hi = std::max(a.serial, b.serial);
  return (uint64_t(lo) << 32) | hi;
}

void PhysicsWorld::Add(Collider& collider) {
  if (collider.body_) return;
  auto* body = new PhysicsBody();
  body->owner = &collider;
  body->serial = nextSerial_++;
  body->controller = dynamic_cast<CharacterController*>(&collider) != nullptr;
  collider.body_ = body;
  Resync(*body);  // into Bullet's world too, when in reach
  bodies_.push_back(body);
  body->changedAt = steps_;
  MakeLoose(*body);
  movingDirty_ = true;
  treeDirty_ = true;
}

void PhysicsWorld::Remove(Collider& collider) {
  PhysicsBody* body = collider.body_;
  if (!body) return;
  collider.body_ = nullptr;
  // Pairs end silently: the collider is going away, there is nothing left to notify about it.
  for (auto it = pairs_.begin(); it != pairs_.end();)
    it = (it->second.a == body || it->second.b == body) ? ErasePair(it) : std::next(it);
  world_.removeCollisionObject(body);
  unlayered_ -= int(body->layerBit == 0);
  bodies_.erase(std::find(bodies_.begin(), bodies_.end(), body));
  index_.Drop(*body);
  Unloose(*body);
  movingDirty_ = true;
  delete body;
}

void PhysicsWorld::MakeLoose(PhysicsBody& body) {
  index_.Drop(body);
  if (body.looseSlot >= 0) return;
  body.looseSlot = int(loose_.size());
  loose_.push_back(&body);
  looseLayers_ |= body.layerBit;
}

void PhysicsWorld::Unloose(PhysicsBody& body) {
  if (body.looseSlot < 0) return;
  PhysicsBody* last = loose_.back();
  loose_[size_t(body.looseSlot)] = last;
  last->looseSlot = body.looseSlot;
  loose_.pop_back();
  body.looseSlot = -1;
  looseLayers_ = 0;
  for (const PhysicsBody* b : loose_) looseLayers_ |= b->layerBit;
}

namespace {
// Steps a body keeps still before it joins the ray index: objects placed just after they are
// made do not cost a rebuild each.
constexpr uint64_t kSettleSteps = 25;
}  // namespace

void PhysicsWorld::Settle() {
  settling_.clear();
  for (PhysicsBody* b : loose_)
    if (!b->moving && steps_ - b->changedAt >= kSettleSteps) settling_.push_back(b);
  // A rebuild costs the whole index: wait until enough bodies have gathered to pay for it.
  if (settling_.empty() || settling_.size() < std::min<size_t>(32, 1 + index_.live() / 16)) return;
  for (PhysicsBody* b : settling_) Unloose(*b);
  for (PhysicsBody* b : bodies_)
    if (b->indexSlot >= 0) settling_.push_back(b);
  index_.Build(settling_);
}

void PhysicsWorld::RefreshMoving() {
  moving_.clear();
  for (PhysicsBody* b : bodies_) {
    b->moving = b->controller || b->owner->attachedRigidbody();
    if (b->moving) moving_.push_back(b);
  }
  movingDirty_ = false;
  ReservePairs();
}

namespace {
// Pair records kept ready per moving body (its floor, walls, triggers and the bodies it meets),
// and at least this many in all.
constexpr size_t kPairsPerMovingBody = 8, kMinPairs = 64;
}  // namespace

void PhysicsWorld::ReservePairs() {
  const size_t room = std::max(kMinPairs, kPairsPerMovingBody * moving_.size());
  sparePairs_.reserve(room);
  std::map<uint64_t, Pair> made;
  for (uint64_t key = 0; pairs_.size() + sparePairs_.size() + made.size() < room; ++key) made.try_emplace(key);
  while (!made.empty()) sparePairs_.push_back(made.extract(made.begin()));
}

// ---------------------------------------------------------------------------------------------
// Sync: each body follows its collider's object.

void PhysicsWorld::SyncAll() {
  Transform::TakeChanges([](Transform&) {});
  for (PhysicsBody* b : bodies_) Sync(*b);
  if (treeDirty_) {
    broadphase_.optimize();
    treeDirty_ = false;
  }
}

void PhysicsWorld::SyncChanged() {
  // Loose bodies are new, moving or lately moved: read in full, settings too, at every step.
  for (size_t i = 0; i < loose_.size(); ++i) Sync(*loose_[i]);
  Transform::TakeChanges([this](Transform& t) { SyncTree(t); });
  if (treeDirty_) {
    broadphase_.optimize();
    treeDirty_ = false;
  }
}

void PhysicsWorld::SyncTree(Transform& t) {
  for (const auto& c : t.gameObject().components())
    if (Collider* collider = c->AsCollider(); collider && collider->body_) Sync(*collider->body_);
  for (Transform* child : t.children()) SyncTree(*child);
}

// What a body is built from: its collider's settings and its object's pose.
struct BodyInput {
  glm::vec3 position, scale;
  glm::quat rotation;
  Collider::Shape shape;
  bool trigger;
  int layer;
};

BodyInput PhysicsWorld::ReadInput(const Collider& c) {
  const Transform& t = c.transform();
  return {t.position(), t.lossyScale(), t.rotation(), c.shape(), c.isTrigger, c.gameObject().layer()};
}

namespace {
// A controller keeps its skin as well as the usual offset: contacts within it count as touching.
float ContactOffsetOf(const PhysicsBody& body) {
  return body.controller ? kContactOffset + std::max(0.0f, static_cast<CharacterController&>(*body.owner).skinWidth)
                         : kContactOffset;
}
}  // namespace

bool PhysicsWorld::Sync(PhysicsBody& body) {
  const BodyInput in = ReadInput(*body.owner);
  if (SameVec(in.position, body.syncedPosition) && SameQuat(in.rotation, body.syncedRotation) &&
      SameVec(in.scale, body.syncedScale) && in.shape == body.syncedShape && in.trigger == body.syncedTrigger &&
      in.layer == body.syncedLayer && ContactOffsetOf(body) == body.contactOffset)
    return false;
  Rebuild(body, in);
  return true;
}

void PhysicsWorld::Resync(PhysicsBody& body) { Rebuild(body, ReadInput(*body.owner)); }

void PhysicsWorld::Rebuild(PhysicsBody& body, const BodyInput& in) {
  const Collider::Shape& shape = in.shape;
  const glm::vec3 p = in.position, s = in.scale, as = glm::abs(s);
  const glm::quat q = in.rotation;
  const bool shapeChanged = !body.shape || !(shape == body.syncedShape) || !SameVec(s, body.syncedScale);

  body.kind = shape.kind;
  body.trigger = in.trigger;
  const int oldLayerBit = body.layerBit;
  body.layerBit = (in.layer >= 0 && in.layer < LayerMask::kLayerCount) ? int(1u << in.layer) : 0;
  unlayered_ += int(body.layerBit == 0) - int(oldLayerBit == 0);
  body.contactOffset = ContactOffsetOf(body);

  // A controller's capsule stays upright whatever its object's rotation.
  const glm::quat orient = body.controller ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : q;
  body.center = p + q * (shape.center * s);
  body.axes = glm::mat3_cast(orient);

  switch (shape.kind) {
    case Collider::Shape::Kind::Box: {
      body.half = 0.5f * glm::abs(shape.size) * as;
      if (shapeChanged) {
        const glm::vec3 h = glm::max(body.half, glm::vec3(kMinExtent));
        auto box = std::make_unique<btBoxShape>(Bt(h));
        box->setMargin(std::min(kMaxMargin, 0.5f * std::min({h.x, h.y, h.z})));
        body.shape = std::move(box);
      }
      break;
    }
    case Collider::Shape::Kind::Sphere:
      body.radius = std::abs(shape.radius) * std::max({as.x, as.y, as.z});
      if (shapeChanged) body.shape = std::make_unique<btSphereShape>(std::max(body.radius, kMinExtent));
      break;
    case Collider::Shape::Kind::Capsule: {
      const int axis = std::clamp(shape.axis, 0, 2);
      const float across = std::max(as[(axis + 1) % 3], as[(axis + 2) % 3]);
      body.radius = std::abs(shape.radius) * across;
      const float halfSegment = std::max(0.0f, 0.5f * std::abs(shape.height) * as[axis] - body.radius);
      const glm::vec3 dir = body.axes[axis];
      body.segA = body.center - dir * halfSegment;
      body.segB = body.center + dir * halfSegment;
      if (shapeChanged) {
        const float r = std::max(body.radius, kMinExtent), h = 2.0f * halfSegment;
        if (axis == 0)
          body.shape = std::make_unique<btCapsuleShapeX>(r, h);
        else if (axis == 1)
          body.shape = std::make_unique<btCapsuleShape>(r, h);
        else
          body.shape = std::make_unique<btCapsuleShapeZ>(r, h);
      }
      break;
    }
    case Collider::Shape::Kind::Mesh:
      body.center = p;
      if (shapeChanged) BuildMesh(body, *shape.mesh, s);
      break;
  }
  body.setCollisionShape(body.shape.get());
  const glm::quat btRot = shape.kind == Collider::Shape::Kind::Mesh ? q : orient;
  body.setWorldTransform(btTransform(Bt(btRot), Bt(body.center)));
  PlaceInBroadphase(body);

  body.changedAt = steps_;
  if (body.indexSlot >= 0) MakeLoose(body);
  if (body.looseSlot >= 0) looseLayers_ |= body.layerBit;

  body.syncedPosition = p;
  body.syncedRotation = q;
  body.syncedScale = s;
  body.syncedShape = shape;
  body.syncedTrigger = in.trigger;
  body.syncedLayer = in.layer;
}

namespace {
// Bullet's tree sums and multiplies the bounds it holds; bounds past this (or not finite) would
// overflow and corrupt it.
constexpr float kBroadphaseReach = 1e18f;
}  // namespace

void PhysicsWorld::PlaceInBroadphase(PhysicsBody& body) {
  btVector3 lo, hi;
  body.getCollisionShape()->getAabb(body.getWorldTransform(), lo, hi);
  bool inReach = true;
  for (int i = 0; i < 3; ++i)
    inReach = inReach && std::abs(lo[i]) <= kBroadphaseReach && std::abs(hi[i]) <= kBroadphaseReach;
  // Out of reach the body leaves Bullet's world, whose queries then pass it by; the ray index
  // and the exact tests still know it.
  if (!inReach) {
    if (body.getBroadphaseHandle()) world_.removeCollisionObject(&body);
  } else if (!body.getBroadphaseHandle()) {
    world_.addCollisionObject(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  } else {
    world_.updateSingleAabb(&body);
  }
}

void PhysicsWorld::BuildMesh(PhysicsBody& body, const MeshCollider& collider, glm::vec3 scale) {
  // Replaced wrapper first, then the mesh shape, then its triangles: each outlives its users.
  const TriangleMesh& mesh = collider.mesh;
  std::string problem;
  if (mesh.triangles.empty() || !mesh.Valid(&problem)) {
    if (!problem.empty()) Debug::LogError("MeshCollider: " + problem + "; it collides with nothing", &collider);
    body.shape = std::make_unique<btEmptyShape>();
    body.meshShape.reset();
    body.meshData.reset();
    return;
  }
  auto data = std::make_unique<btTriangleMesh>();
  const auto& v = mesh.vertices;
  const auto& idx = mesh.triangles;
  for (size_t i = 0; i + 2 < idx.size(); i += 3)
    data->addTriangle(Bt(v[size_t(idx[i])]), Bt(v[size_t(idx[i + 1])]), Bt(v[size_t(idx[i + 2])]));
  auto bvh = std::make_unique<btBvhTriangleMeshShape>(data.get(), true);
  if (SameVec(scale, glm::vec3(1.0f))) {
    body.shape = std::move(bvh);
    body.meshShape.reset();
  } else {
    body.shape = std::make_unique<btScaledBvhTriangleMeshShape>(bvh.get(), Bt(scale));
    body.meshShape = std::move(bvh);
  }
  body.meshData = std::move(data);
}

// ---------------------------------------------------------------------------------------------
// Ray casts: the ray index for bodies that keep still, the loose list for the rest; the exact
// tests of the simple shapes decide.

namespace {

bool RayMesh(const PhysicsBody& b, const RayQuery& q, float maxT, float& t, glm::vec3& n) {
  const btVector3 from = Bt(q.origin), end = Bt(q.origin + q.direction * maxT);
  btCollisionWorld::ClosestRayResultCallback cb(from, end);
  cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
  btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                  btTransform(btQuaternion::getIdentity(), end),
                                  const_cast<PhysicsBody*>(&b),  // Bullet's signature; it only reads
                                  b.getCollisionShape(), b.getWorldTransform(), cb);
  if (!cb.hasHit()) return false;
  t = cb.m_closestHitFraction * maxT;
  n = glm::normalize(Glm(cb.m_hitNormalWorld));
  return true;
}

}  // namespace

bool RayBody(const PhysicsBody& b, const RayQuery& q, float maxT, float& t, glm::vec3& n) {
  switch (b.kind) {
    case PhysicsBody::Kind::Box: return RayBox(b, q.origin, q.direction, maxT, t, n);
    case PhysicsBody::Kind::Sphere: return RaySphere(b.center, b.radius, q.origin, q.direction, maxT, t, n);
    case PhysicsBody::Kind::Capsule: return RayCapsule(b.segA, b.segB, b.radius, q.origin, q.direction, maxT, t, n);
    case PhysicsBody::Kind::Mesh: return RayMesh(b, q, maxT, t, n);
  }
  return false;
}

namespace {

[[gnu::always_inline]] inline float Enter(const RaySlab& slab, const btDbvtVolume& v, float maxT) {
  const btVector3& lo = v.Mins();
  const btVector3& hi = v.Maxs();
  return slab.Enter({lo.x(), lo.y(), lo.z()}, {hi.x(), hi.y(), hi.z()}, maxT);
}

bool Wanted(const PhysicsBody& b, const RayQuery& ray) {
  return (b.layerBit & ray.layerMask) && !(b.trigger && !ray.hitTriggers);
}

}  // namespace

// Every body through Bullet's broadphase tree, nearest box first, dropping every branch that
// starts beyond the nearest hit so far; the exact tests decide at the leaves.
bool PhysicsWorld::RaycastAll(const RayQuery& ray, const RaySlab& slab, RayBest& hit) {
  for (const btDbvt& tree : broadphase_.m_sets) {
    if (!tree.m_root) continue;
    const float t0 = Enter(slab, tree.m_root->volume, hit.best);
    if (t0 == INFINITY) continue;
    rayStack_.clear();
    rayStack_.push_back({tree.m_root, t0});
    while (!rayStack_.empty()) {
      const RayNode e = rayStack_.back();
      rayStack_.pop_back();
      if (e.t > hit.best) continue;
      if (e.node->isleaf()) {
        const auto* proxy = static_cast<const btBroadphaseProxy*>(e.node->data);
        const auto* b = static_cast<const PhysicsBody*>(proxy->m_clientObject);
        if (!Wanted(*b, ray)) continue;
        float t;
        glm::vec3 n;
        if (RayBody(*b, ray, hit.best, t, n)) hit.best = t, hit.normal = n, hit.body = b;
        continue;
      }
      const btDbvtNode* near = e.node->childs[0];
      const btDbvtNode* far = e.node->childs[1];
      float tn = Enter(slab, near->volume, hit.best), tf = Enter(slab, far->volume, hit.best);
      if (tf < tn) std::swap(near, far), std::swap(tn, tf);
      if (tf != INFINITY) rayStack_.push_back({far, tf});
      if (tn != INFINITY) rayStack_.push_back({near, tn});
    }
  }
  return hit.body != nullptr;
}

// Bodies that keep still are in the ray index; the few that move are tested one by one.
bool PhysicsWorld::Raycast(const RayQuery& ray, RaycastHit* hit) {
  ++raycastCount;
  const RaySlab slab(ray.origin, ray.direction);
  RayBest best{ray.maxDistance};
  if (looseLayers_ & ray.layerMask && loose_.size() > kLooseScan) {
    RaycastAll(ray, slab, best);
  } else {
    index_.Cast(ray, slab, best);
    if (looseLayers_ & ray.layerMask)
      for (const PhysicsBody* b : loose_) {
        if (!Wanted(*b, ray)) continue;
        const btBroadphaseProxy* proxy = b->getBroadphaseHandle();
        if (proxy && slab.Enter(Glm(proxy->m_aabbMin), Glm(proxy->m_aabbMax), best.best) == INFINITY) continue;
        float t;
        glm::vec3 n;
        if (RayBody(*b, ray, best.best, t, n)) best.best = t, best.normal = n, best.body = b;
      }
  }
  if (!best.body) return false;
  if (hit) {
    hit->distance = best.best;
    hit->point = ray.origin + ray.direction * best.best;
    hit->normal = best.normal;
    hit->collider = best.body->owner;
  }
  return true;
}

void PhysicsWorld::GatherLoose(glm::vec3 origin, float reach, int layerMask, bool hitTriggers,
                               std::vector<RayIndex::Leaf>& out) const {
  const glm::vec3 lo = origin - reach, hi = origin + reach;
  if (!(looseLayers_ & layerMask)) return;
  for (const PhysicsBody* b : loose_) {
    if (!(b->layerBit & layerMask) || (b->trigger && !hitTriggers)) continue;
    const RayIndex::Leaf leaf = RayIndex::LeafOf(*b);
    if (leaf.lo.x <= hi.x && leaf.hi.x >= lo.x && leaf.lo.y <= hi.y && leaf.hi.y >= lo.y && leaf.lo.z <= hi.z &&
        leaf.hi.z >= lo.z)
      out.push_back(leaf);
  }
}

// ---------------------------------------------------------------------------------------------
// Contacts between two bodies: signed distance and the closest points.

namespace {

struct ConvexDistance {
  float distance = BT_LARGE_FLOAT;
  btVector3 normalOnB{0, 1, 0};
  btVector3 pointOnB{0, 0, 0};
};

void Gjk(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb,
         ConvexDistance& out) {
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btGjkPairDetector gjk(a, b, &simplex, &epa);
  btDiscreteCollisionDetectorInterface::ClosestPointInput input;
  input.m_transformA = ta;
  input.m_transformB = tb;
  btPointCollector result;
  gjk.getClosestPoints(input, result, nullptr);
  if (result.m_hasResult && result.m_distance < out.distance) {
    out.distance = result.m_distance;
    out.normalOnB = result.m_normalOnBInWorld;
    out.pointOnB = result.m_pointInWorld;
  }
}

// The convex shape against each triangle of the mesh near it.
struct MeshDistance final : btTriangleCallback {
  const btConvexShape* convex;
  btTransform convexInMesh;  // the convex shape's transform in the mesh's frame
  ConvexDistance out;
  void processTriangle(btVector3* tri, int, int) override {
    btTriangleShape triangle(tri[0], tri[1], tri[2]);
    triangle.setMargin(0.0f);
    // Measured as (convex, triangle): the normal points from the triangle towards the convex.
    Gjk(convex, convexInMesh, &triangle, btTransform::getIdentity(), out);
  }
};

}  // namespace

namespace {

// Within this of a body, Bullet's distance and cast decide, with their own tolerances.
constexpr float kExactClearance = 1e-3f;

// A controller's capsule, which stays upright; null for every other body.
const btCapsuleShape* UprightCapsule(const PhysicsBody& body) {
  const auto* shape = body.getCollisionShape();
  if (!body.controller || shape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return nullptr;
  const auto* capsule = static_cast<const btCapsuleShape*>(shape);
  return capsule->getUpAxis() == 1 ? capsule : nullptr;
}

bool UprightBox(const PhysicsBody& body) {
  return body.kind == PhysicsBody::Kind::Box && body.axes[0].y == 0.0f && body.axes[2].y == 0.0f;
}

// The gap between an upright capsule centred at `center` and `other` as Bullet's distance
// measures it (every shape grown by its margin), for upright boxes and spheres; false for other
// shapes. Negative inside, though not by the depth.
bool CapsuleGap(const btCapsuleShape& capsule, glm::vec3 center, const PhysicsBody& other, float& gap) {
  const float r = capsule.getRadius(), h = capsule.getHalfHeight();
  if (other.kind == PhysicsBody::Kind::Sphere) {
    const float reach = r + static_cast<const btSphereShape*>(other.getCollisionShape())->getRadius();
    const glm::vec3 up(0.0f, h, 0.0f);
    gap = glm::length(ClosestOnSegment(center - up, center + up, other.center) - other.center) - reach;
    return true;
  }
  if (!UprightBox(other)) return false;
  const auto* box = static_cast<const btBoxShape*>(other.getCollisionShape());
  const btVector3 core = box->getHalfExtentsWithoutMargin();
  // Upright both: the box grown by half the capsule's segment along its vertical axis, against
  // the capsule's centre.
  const glm::vec3 grown(core.x(), core.y() + h, core.z());
  const glm::vec3 o = BoxFrameOf(other.axes, center - other.center);
  gap = glm::length(o - glm::clamp(o, -grown, grown)) - (r + box->getMargin());
  return true;
}

}  // namespace

bool PhysicsWorld::Distance(const PhysicsBody& a, const PhysicsBody& b, ContactPoint& contact) const {
  const bool meshA = a.kind == PhysicsBody::Kind::Mesh, meshB = b.kind == PhysicsBody::Kind::Mesh;
  if (meshA && meshB) return false;  // static meshes never meet
  ConvexDistance d;
  if (meshA || meshB) {
    const PhysicsBody& mesh = meshA ? a : b;
    const PhysicsBody& convex = meshA ? b : a;
    auto* concave = dynamic_cast<const btConcaveShape*>(mesh.getCollisionShape());
    if (!concave) return false;
    MeshDistance md;
    md.convex = static_cast<const btConvexShape*>(convex.getCollisionShape());
    md.convexInMesh = mesh.getWorldTransform().inverse() * convex.getWorldTransform();
    btVector3 lo, hi;
    md.convex->getAabb(md.convexInMesh, lo, hi);
    const btVector3 pad(convex.contactOffset, convex.contactOffset, convex.contactOffset);
    concave->processAllTriangles(&md, lo - pad, hi + pad);
    d = md.out;
    if (d.distance == BT_LARGE_FLOAT) return false;
    // Back to world space; the normal points from the mesh towards the convex body.
    d.normalOnB = mesh.getWorldTransform().getBasis() * d.normalOnB;
    d.pointOnB = mesh.getWorldTransform() * d.pointOnB;
    if (meshA) d.normalOnB = -d.normalOnB;  // make it point from b towards a
  } else {
    Gjk(static_cast<const btConvexShape*>(a.getCollisionShape()), a.getWorldTransform(),
        static_cast<const btConvexShape*>(b.getCollisionShape()), b.getWorldTransform(), d);
    if (d.distance == BT_LARGE_FLOAT) return false;
  }
  contact.separation = d.distance;
  contact.normal = Glm(d.normalOnB);
  contact.point = Glm(d.pointOnB);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The physics step.

void PhysicsWorld::Step() {
  ++steps_;
  SyncChanged();
  Settle();
  if (movingDirty_) RefreshMoving();
  for (auto& [key, pair] : pairs_) pair.seen = false;
  for (PhysicsBody* b : moving_) FindContacts(*b);
  Deliver();
}

void PhysicsWorld::FindContacts(PhysicsBody& self) {
  btVector3 lo, hi;
  self.getCollisionShape()->getAabb(self.getWorldTransform(), lo, hi);
  const glm::vec3 pad(self.contactOffset);
  GatherNear(Glm(lo) - pad, Glm(hi) + pad, nearBodies_);
  const btCapsuleShape* capsule = UprightCapsule(self);
  const glm::vec3 center = Glm(self.getWorldTransform().getOrigin());
  // SameThing without its searches up the object tree through every component where they cannot
  // matter: a body under a rigidbody is a moving one, and shares this one's only from below it.
  const Rigidbody* rigidbody = nullptr;
  bool rigidbodyKnown = false;
  auto sharesRigidbody = [&](const PhysicsBody& other) {
    if (!other.moving) return false;
    if (!rigidbodyKnown) rigidbody = self.owner->attachedRigidbody(), rigidbodyKnown = true;
    return rigidbody && other.owner->transform().IsChildOf(rigidbody->transform()) &&
           rigidbody == other.owner->attachedRigidbody();
  };
  const GameObject* object = &self.owner->gameObject();
  for (PhysicsBody* other : nearBodies_) {
    if (other == &self || (other->moving && other->serial < self.serial) || &other->owner->gameObject() == object ||
        sharesRigidbody(*other))
      continue;
    const float reach = std::max(self.contactOffset, other->contactOffset);
    PhysicsBody* a = self.serial < other->serial ? &self : other;
    PhysicsBody* b = a == &self ? other : &self;
    if (float gap; capsule && CapsuleGap(*capsule, center, *other, gap)) {
      // Clearly apart: no contact. Clearly touching a trigger, or a body it touched at the last
      // step: nobody reads this step's contact point, the pair only stays.
      if (gap > reach + kExactClearance) continue;
      if (gap < reach - kExactClearance) {
        const auto it = pairs_.find(Key(*a, *b));
        if (it != pairs_.end() && (it->second.trigger || it->second.touching)) {
          it->second.seen = true;
          continue;
        }
      }
    }
    ContactPoint contact;
    if (!Distance(self, *other, contact)) continue;
    if (contact.separation > reach) continue;
    Pair& pair = PairFor(Key(*a, *b));
    pair.a = a;
    pair.b = b;
    pair.trigger = a->trigger || b->trigger;
    pair.seen = true;
    if (a != &self) contact.normal = -contact.normal;
    pair.contact = contact;
  }
}

void PhysicsWorld::GatherNear(glm::vec3 lo, glm::vec3 hi, std::vector<PhysicsBody*>& out) {
  out.clear();
  // The ray index holds the still bodies, but none whose layer has no bit: with those about, or
  // many loose bodies (a level's first steps), Bullet's tree finds them all.
  if (unlayered_ > 0 || loose_.size() > kLooseScan) {
    struct Callback final : btBroadphaseAabbCallback {
      std::vector<PhysicsBody*>* out;
      bool process(const btBroadphaseProxy* proxy) override {
        out->push_back(static_cast<PhysicsBody*>(proxy->m_clientObject));
        return true;
      }
    } cb;
    cb.out = &out;
    broadphase_.aabbTest(Bt(lo), Bt(hi), cb);
    return;
  }
  index_.ForEachInBox(lo, hi, kAllLayers, true, [&](const RayIndex::Leaf& leaf) {
    if (leaf.body->getBroadphaseHandle()) out.push_back(const_cast<PhysicsBody*>(leaf.body));  // else out of reach
    return true;
  });
  for (PhysicsBody* b : loose_) {
    const btBroadphaseProxy* proxy = b->getBroadphaseHandle();
    if (!proxy) continue;
    const glm::vec3 blo = Glm(proxy->m_aabbMin), bhi = Glm(proxy->m_aabbMax);
    if (blo.x <= hi.x && bhi.x >= lo.x && blo.y <= hi.y && bhi.y >= lo.y && blo.z <= hi.z && bhi.z >= lo.z)
      out.push_back(b);
  }
}

PhysicsWorld::Pair& PhysicsWorld::PairFor(uint64_t key) {
  if (auto it = pairs_.find(key); it != pairs_.end()) return it->second;
  if (sparePairs_.empty()) return pairs_[key];
  auto node = std::move(sparePairs_.back());
  sparePairs_.pop_back();
  node.key() = key;
  node.mapped() = Pair{};
  return pairs_.insert(std::move(node)).position->second;
}

std::map<uint64_t, PhysicsWorld::Pair>::iterator PhysicsWorld::ErasePair(std::map<uint64_t, Pair>::iterator it) {
  auto next = std::next(it);
  sparePairs_.push_back(pairs_.extract(it));
  return next;
}

void PhysicsWorld::NotePassedTrigger(PhysicsBody& controller, PhysicsBody& trigger) {
  if (&controller == &trigger || SameThing(controller, trigger)) return;
  PhysicsBody* a = controller.serial < trigger.serial ? &controller : &trigger;
  PhysicsBody* b = a == &controller ? &trigger : &controller;
  Pair& pair = PairFor(Key(*a, *b));
  pair.a = a;
  pair.b = b;
  pair.trigger = true;
  pair.passed = true;
}

namespace {

enum class EventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };

struct PhysicsEvent {
  EventKind kind;
  Ref<Collider> a, b;
  uint32_t serialA, serialB;
  ContactPoint contact;  // normal from b towards a
};

// Still enabled as the same body that took part in the step.
Collider* Live(const Ref<Collider>& ref, uint32_t serial) {
  Collider* c = ref.get();
  return c && c->isActiveAndEnabled() && PhysicsWorld::Get().BodySerial(*c) == serial ? c : nullptr;
}

void Notify(Collider& receiver, Collider& other, EventKind kind, const ContactPoint& contact) {
  Collision collision;
  if (kind == EventKind::CollisionEnter) {
    collision.collider = &other;
    collision.gameObject = &other.gameObject();
    collision.transform = &other.transform();
    collision.rigidbody = other.attachedRigidbody();
    collision.contact = contact;
  }
  // The listeners are taken before the first call, as the update loop takes its list: a handler
  // may destroy its own object or component, or a neighbour, and the rest still hear the event
  // exactly once; components added by a handler hear from the next event on.
  static std::vector<Ref<Component>> listeners;  // shared by nested deliveries, each its own range
  const size_t begin = listeners.size();
  GameObject* targets[2] = {&receiver.gameObject(), nullptr};
  if (Rigidbody* rb = receiver.attachedRigidbody(); rb && &rb->gameObject() != targets[0])
    targets[1] = &rb->gameObject();
  for (GameObject* go : targets)
    if (go)
      for (const auto& c : go->components()) listeners.emplace_back(c.get());
  const size_t end = listeners.size();
  const Ref<Collider> otherRef(&other);
  for (size_t i = begin; i < end; ++i) {
    Component* c = listeners[i].get();
    if (!c || !c->isActiveAndEnabled()) continue;
    if (!otherRef) break;  // a handler destroyed the other side: nothing left to tell about
    CallGuarded(c, [&] {
      switch (kind) {
        case EventKind::TriggerEnter: c->OnTriggerEnter(other); break;
        case EventKind::TriggerStay: c->OnTriggerStay(other); break;
        case EventKind::TriggerExit: c->OnTriggerExit(other); break;
        case EventKind::CollisionEnter: c->OnCollisionEnter(collision); break;
      }
    });
  }
  listeners.resize(begin);
}

}  // namespace

uint32_t PhysicsWorld::BodySerial(const Collider& collider) const {
  return collider.body_ ? collider.body_->serial : 0;
}

void PhysicsWorld::Deliver() {
  static std::vector<PhysicsEvent> events;  // kept to spare an allocation per step
  events.clear();
  auto add = [](EventKind kind, const Pair& p) {
    events.push_back({kind, p.a->owner, p.b->owner, p.a->serial, p.b->serial, p.contact});
  };
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    Pair& p = it->second;
    const bool was = p.touching;
    if (p.seen) {
      if (p.trigger)
        add(was ? EventKind::TriggerStay : EventKind::TriggerEnter, p);
      else if (!was)
        add(EventKind::CollisionEnter, p);
      p.touching = true;
      p.passed = false;
      ++it;
      continue;
    }
    // Not touching now: a controller may have crossed the trigger since the last step.
    if (p.trigger && p.passed && !was) add(EventKind::TriggerEnter, p);
    if (p.trigger && (was || p.passed)) add(EventKind::TriggerExit, p);
    it = ErasePair(it);
  }
  for (size_t i = 0; i < events.size(); ++i) {
    const PhysicsEvent& e = events[i];
    Collider* a = Live(e.a, e.serialA);
    Collider* b = Live(e.b, e.serialB);
    if (!a || !b) continue;
    ContactPoint flipped = e.contact;
    flipped.normal = -flipped.normal;
    Notify(*a, *b, e.kind, e.contact);
    if ((b = Live(e.b, e.serialB)) && (a = Live(e.a, e.serialA))) Notify(*b, *a, e.kind, flipped);
  }
}

// ---------------------------------------------------------------------------------------------
// Character controller support.

namespace {

struct SweepFilter : btCollisionWorld::ClosestConvexResultCallback {
  PhysicsBody* self;
  std::span<const PhysicsBody* const> ignore;
  SweepFilter(PhysicsBody* s, std::span<const PhysicsBody* const> skip, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), self(s), ignore(skip) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* other = static_cast<PhysicsBody*>(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return other != self && !other->trigger && !InTreeOf(*self, *other) &&
           std::find(ignore.begin(), ignore.end(), other) == ignore.end();
  }
};

struct TriggerSweep final : btCollisionWorld::ConvexResultCallback {
  PhysicsBody* self;
  PhysicsWorld* world;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* other = static_cast<PhysicsBody*>(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return other->trigger && other != self;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    auto* other = static_cast<PhysicsBody*>(const_cast<btCollisionObject*>(r.m_hitCollisionObject));
    world->NotePassedTrigger(*self, *other);
    return m_closestHitFraction;  // keep going: every trigger on the way counts
  }
};

}  // namespace

namespace {

// Bullet's convex cast loses precision over long casts (a wall 0.02 thick is missed over 1e6
// units), so long sweeps go in legs of bounded length. `leg(a, b)` returns true to stop. Past
// kMaxLegs the legs grow instead: a move across the whole float range still ends.
template <typename Fn>
void SweepInLegs(glm::vec3 from, glm::vec3 to, Fn&& leg) {
  constexpr float kLeg = 50.0f;
  constexpr int kMaxLegs = 4096;
  const float count = std::ceil(glm::length(to - from) / kLeg);
  const int legs = count > 1.0f ? (count < float(kMaxLegs) ? int(count) : kMaxLegs) : 1;
  for (int i = 0; i < legs; ++i) {
    const glm::vec3 a = glm::mix(from, to, float(i) / float(legs));
    const glm::vec3 b = i + 1 == legs ? to : glm::mix(from, to, float(i + 1) / float(legs));
    if (leg(a, b)) return;
  }
}

btTransform At(glm::vec3 p) { return btTransform(btQuaternion::getIdentity(), Bt(p)); }

}  // namespace

namespace {

// Bullet's cast reports the contact to within its tolerance, and a normal a little off turns a
// head-on push into a long slide sideways. The simple shapes give the exact contact instead: the
// point of the target nearest the capsule's core segment, and the direction between the two.
void RefineContact(const PhysicsBody& self, glm::vec3 center, const PhysicsBody& target, PhysicsWorld::SweepHit& hit) {
  const glm::vec3 half = 0.5f * (self.segB - self.segA);
  const glm::vec3 q = ClosestOnSegment(center - half, center + half, hit.point);
  glm::vec3 p;
  switch (target.kind) {
    case PhysicsBody::Kind::Box: p = ClosestOnBox(target, q); break;
    case PhysicsBody::Kind::Sphere: p = target.center + glm::normalize(q - target.center) * target.radius; break;
    case PhysicsBody::Kind::Capsule: {
      const glm::vec3 s = ClosestOnSegment(target.segA, target.segB, q);
      p = s + glm::normalize(q - s) * target.radius;
      break;
    }
    case PhysicsBody::Kind::Mesh: return;
  }
  const glm::vec3 n = q - p;
  const float len = glm::length(n);
  if (!(len > 1e-5f) || !std::isfinite(len)) return;  // the core is inside: keep Bullet's answer
  hit.point = p;
  hit.normal = n / len;
}

}  // namespace

namespace {

enum class Exact { Miss, Hit, Unknown };

// The first contact of the upright capsule moving from `a` by `len` along unit `dir` with the
// shape Bullet holds for `target`: a box whose second axis is vertical (its edges rounded by its
// margin, as Bullet's distance sees them) or a sphere. Unknown for other shapes, and when the
// capsule starts within kExactClearance of the target.
Exact SweepShape(const btCapsuleShape& capsule, glm::vec3 a, glm::vec3 dir, float len, const PhysicsBody& target,
                 float& t, glm::vec3& point, glm::vec3& normal) {
  float gap;
  if (!CapsuleGap(capsule, a, target, gap) || gap < kExactClearance) return Exact::Unknown;
  const float r = capsule.getRadius(), h = capsule.getHalfHeight();
  if (target.kind == PhysicsBody::Kind::Sphere) {
    const float reach = r + static_cast<const btSphereShape*>(target.getCollisionShape())->getRadius();
    const glm::vec3 up(0.0f, h, 0.0f);
    if (!RayCapsule(target.center - up, target.center + up, reach, a, dir, len, t, normal)) return Exact::Miss;
    point = target.center + normal * (reach - r);
    return Exact::Hit;
  }
  const auto* box = static_cast<const btBoxShape*>(target.getCollisionShape());
  const btVector3 core = box->getHalfExtentsWithoutMargin();
  const float margin = box->getMargin();
  // The box grown by half the capsule's segment along its vertical axis and rounded by both
  // radii is where the capsule's centre meets the box.
  const glm::vec3 inner(core.x(), core.y(), core.z());
  const glm::vec3 grown = inner + glm::vec3(0.0f, h, 0.0f);
  const glm::mat3& axes = target.axes;
  const glm::vec3 o = BoxFrameOf(axes, a - target.center), d = BoxFrameOf(axes, dir);
  glm::vec3 n;
  if (!RayRoundedBox(o, d, grown, r + margin, len, t, n)) return Exact::Miss;
  normal = axes * n;
  point = target.center + axes * glm::clamp(o + d * t, -inner, inner) + normal * margin;
  return Exact::Hit;
}

}  // namespace

void PhysicsWorld::GatherAlong(const btCapsuleShape& capsule, glm::vec3 a, glm::vec3 b) {
  const float r = capsule.getRadius();
  const glm::vec3 extent = glm::vec3(r, r + capsule.getHalfHeight(), r) + kExactClearance;
  GatherNear(glm::min(a, b) - extent, glm::max(a, b) + extent, nearBodies_);
}

bool PhysicsWorld::SweepExactly(const btCapsuleShape& capsule, glm::vec3 a, glm::vec3 b,
                                const btCollisionWorld::ConvexResultCallback& filter, float& fraction, glm::vec3& point,
                                glm::vec3& normal, const PhysicsBody*& target) {
  GatherAlong(capsule, a, b);
  const float len = glm::length(b - a);
  const glm::vec3 dir = (b - a) / len;
  for (PhysicsBody* other : nearBodies_) {
    if (!filter.needsCollision(other->getBroadphaseHandle())) continue;
    float t;
    glm::vec3 p, n;
    switch (SweepShape(capsule, a, dir, len, *other, t, p, n)) {
      case Exact::Miss: break;
      case Exact::Hit:
        if (t / len < fraction) fraction = t / len, point = p, normal = n, target = other;
        break;
      case Exact::Unknown: return false;
    }
  }
  return true;
}

bool PhysicsWorld::SweepController(PhysicsBody& self, glm::vec3 from, glm::vec3 to, SweepHit& hit,
                                   std::span<const PhysicsBody* const> ignore) {
  auto* shape = static_cast<const btConvexShape*>(self.getCollisionShape());
  // The first hit, at `fraction` of the way from a to b.
  auto report = [&](glm::vec3 a, glm::vec3 b, float fraction, glm::vec3 point, glm::vec3 normal,
                    const PhysicsBody& target) {
    hit.distance = glm::length(a - from) + fraction * glm::length(b - a);
    hit.point = point;
    const float len = glm::length(normal);
    hit.normal = len > 1e-6f ? normal / len : glm::normalize(from - to);
    const glm::vec3 center = from + glm::normalize(to - from) * hit.distance;
    hit.body = &target;
    RefineContact(self, center, target, hit);
  };
  // The exact tests take the whole sweep at once: each measures from the start, next to the
  // bodies it meets first, so a long sweep loses nothing.
  if (const btCapsuleShape* capsule = UprightCapsule(self); capsule && from != to) {
    SweepFilter filter(&self, ignore, Bt(from), Bt(to));
    float fraction = 1.0f;
    glm::vec3 point, normal;
    const PhysicsBody* target = nullptr;
    if (SweepExactly(*capsule, from, to, filter, fraction, point, normal, target)) {
      if (target) report(from, to, fraction, point, normal, *target);
      return target != nullptr;
    }
  }
  bool found = false;
  SweepInLegs(from, to, [&](glm::vec3 a, glm::vec3 b) {
    SweepFilter cb(&self, ignore, Bt(a), Bt(b));
    world_.convexSweepTest(shape, At(a), At(b), cb);
    if (!cb.hasHit()) return false;
    report(a, b, cb.m_closestHitFraction, Glm(cb.m_hitPointWorld), Glm(cb.m_hitNormalWorld),
           *static_cast<const PhysicsBody*>(cb.m_hitCollisionObject));
    return found = true;
  });
  return found;
}

void PhysicsWorld::NoteCrossedTriggers(PhysicsBody& self, glm::vec3 from, glm::vec3 to) {
  if (from == to) return;
  auto* shape = static_cast<const btConvexShape*>(self.getCollisionShape());
  TriggerSweep cb;
  cb.self = &self;
  cb.world = this;
  const btCapsuleShape* capsule = UprightCapsule(self);
  if (!capsule) {
    SweepInLegs(from, to, [&](glm::vec3 a, glm::vec3 b) {
      world_.convexSweepTest(shape, At(a), At(b), cb);
      return false;
    });
    return;
  }
  // The triggers near the path, each by its exact test where there is one.
  GatherAlong(*capsule, from, to);
  const float len = glm::length(to - from);
  const glm::vec3 dir = (to - from) / len;
  for (PhysicsBody* other : nearBodies_) {
    if (!cb.needsCollision(other->getBroadphaseHandle())) continue;
    float t;
    glm::vec3 p, n;
    switch (SweepShape(*capsule, from, dir, len, *other, t, p, n)) {
      case Exact::Miss: break;
      case Exact::Hit: NotePassedTrigger(self, *other); break;
      case Exact::Unknown:
        SweepInLegs(from, to, [&](glm::vec3 a, glm::vec3 b) {
          btCollisionWorld::objectQuerySingle(shape, At(a), At(b), other, other->getCollisionShape(),
                                              other->getWorldTransform(), cb, 0.0f);
          return false;
        });
        break;
    }
  }
}

glm::vec3 PhysicsWorld::Depenetrate(PhysicsBody& self, glm::vec3 position) {
  const glm::vec3 start = position;
  for (int iteration = 0; iteration < 4; ++iteration) {
    self.setWorldTransform(At(position));
    btVector3 lo, hi;
    self.getCollisionShape()->getAabb(self.getWorldTransform(), lo, hi);
    GatherNear(Glm(lo), Glm(hi), nearBodies_);
    const btCapsuleShape* capsule = UprightCapsule(self);
    float deepest = 0.0f;
    glm::vec3 push{0.0f};
    for (PhysicsBody* other : nearBodies_) {
      if (other == &self || other->trigger || InTreeOf(self, *other)) continue;
      if (float gap; capsule && CapsuleGap(*capsule, position, *other, gap) && gap > kExactClearance) continue;
      ContactPoint c;
      if (Distance(self, *other, c) && c.separation < deepest) {
        deepest = c.separation;
        push = c.normal * -c.separation;
      }
    }
    if (deepest > -1e-4f) break;
    position += push;
  }
  return position - start;
}

}  // namespace engine
