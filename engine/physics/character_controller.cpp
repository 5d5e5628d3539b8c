#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {

constexpr int kMaxSlides = 5;
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

float HorizontalDistance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(b.x - a.x, b.z - a.z)); }

}  // namespace

float CharacterController::skin() const { return std::max(skinWidth, 0.001f); }

bool CharacterController::Walkable(glm::vec3 normal) const {
  const float limit = glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f));
  return normal.y > 0.0f && normal.y >= std::cos(limit) - 1e-4f;
}

CollisionFlags CharacterController::Move(glm::vec3 motion) {
  PhysicsBody* self = body();
  if (!self) {
    if (!reportedInactive_)
      Debug::LogError("CharacterController.Move called on an inactive or disabled controller", this);
    reportedInactive_ = true;
    return CollisionFlags::None;
  }
  if (!IsFinite(motion)) {
    Debug::LogError("CharacterController.Move: the motion is not finite; the controller stays put", this);
    return CollisionFlags::None;
  }
  const float length = glm::length(motion);
  if (!std::isfinite(length)) {  // every sweep measures along it
    Debug::LogError("CharacterController.Move: the motion is too long to measure; the controller stays put", this);
    return CollisionFlags::None;
  }
  PhysicsWorld& world = PhysicsWorld::Get();
  world.Sync(*self);  // the object may have been placed or resized since the last step
  const glm::vec3 start = self->center;
  glm::vec3 pos = start + world.Depenetrate(*self, start);

  CollisionFlags flags = CollisionFlags::None;
  Path path;
  path.Add(pos);
  if (length > 0.0f && length >= minMoveDistance) {
    const glm::vec3 horizontal(motion.x, 0.0f, motion.z);
    if (horizontal.x != 0.0f || horizontal.z != 0.0f) pos = MoveHorizontal(world, pos, horizontal, flags, path);
    if (motion.y != 0.0f) {
      bool blocked = false;
      pos = Slide(world, pos, glm::vec3(0.0f, motion.y, 0.0f), false, flags, blocked, path);
    }
  }

  transform().set_position(transform().position() + (pos - start));
  // Unmoved, the body is as it was, but for the pose the push out of walls tried last.
  if (!world.Sync(*self))
    self->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(start.x, start.y, start.z)));
  for (int i = 1; i < path.count; ++i)
    world.NoteCrossedTriggers(*self, path.points[size_t(i - 1)], path.points[size_t(i)]);

  flags_ = flags;
  grounded_ = HasFlag(flags, CollisionFlags::Below);
  const float dt = Time::deltaTime();
  velocity_ = dt > 0.0f ? (pos - start) / dt : glm::vec3(0.0f);
  return flags;
}

glm::vec3 CharacterController::Slide(PhysicsWorld& world, glm::vec3 from, glm::vec3 motion, bool horizontal,
                                     CollisionFlags& flags, bool& blocked, Path& path) const {
  PhysicsBody& self = *body();
  const float gap = skin();
  const float halfSegment = glm::length(self.segB - self.segA) * 0.5f;
  glm::vec3 pos = from, remaining = motion;
  std::array<const PhysicsBody*, kMaxSlides> grazed{};
  size_t grazedCount = 0;
  for (int i = 0; i < kMaxSlides; ++i) {
    const float len = glm::length(remaining);
    if (len < 1e-6f) break;
    const glm::vec3 dir = remaining / len;
    PhysicsWorld::SweepHit hit;
    // Swept a skin further than asked, so that a surface within the skin counts as touched.
    const bool hitSomething =
        world.SweepController(self, pos, pos + dir * (len + gap), hit, std::span(grazed.data(), grazedCount));
    if (hitSomething && glm::dot(dir, hit.normal) > -1e-3f) {
      // A graze: the surface runs along the motion or falls behind it, yet the cast reports it
      // (within its tolerance). Sweep again past it; anything truly in the way is still found.
      grazed[grazedCount++] = hit.body;
      continue;
    }
    if (!hitSomething) {
      pos += remaining;
      path.Add(pos);
      break;
    }
    const float travel = std::clamp(hit.distance - gap, 0.0f, len);
    pos += dir * travel;
    path.Add(pos);

    const float margin = 0.01f * self.radius;
    if (hit.point.y < pos.y - halfSegment - margin && hit.normal.y > 0.0f)
      flags |= CollisionFlags::Below;
    else if (hit.point.y > pos.y + halfSegment + margin && hit.normal.y < 0.0f)
      flags |= CollisionFlags::Above;
    else
      flags |= CollisionFlags::Sides;

    remaining = dir * (len - travel);
    glm::vec3 n = hit.normal;
    // Coming down onto an edge, the contact normal leans over; the surface past the edge decides.
    const glm::vec3 outward(hit.point.x - pos.x, 0.0f, hit.point.z - pos.z);
    const bool walkable = Walkable(n) || (!horizontal && n.y > 0.0f && glm::length(outward) > 1e-4f &&
                                          WalkableBeyond(world, hit.point, outward));
    if (!walkable) blocked = true;
    if (horizontal && !walkable && n.y > 0.0f) {
      // Too steep to climb: it stops a walk like an upright wall would.
      const glm::vec3 flat(n.x, 0.0f, n.z);
      if (glm::length(flat) > 1e-4f) n = glm::normalize(flat);
    }
    if (walkable && remaining.y < 0.0f) remaining.y = 0.0f;  // standing on ground: no sliding down it
    const float into = glm::dot(remaining, n);
    if (into < 0.0f) remaining -= n * into;
    if (glm::dot(remaining, motion) <= 0.0f) break;  // never slide back against the wanted motion
  }
  return pos;
}

bool CharacterController::WalkableBeyond(PhysicsWorld& world, glm::vec3 point, glm::vec3 motion) const {
  // Resting on an edge the contact normal leans; what counts is the surface just past the edge.
  RayQuery q;
  q.origin = point + glm::normalize(motion) * 0.02f + kUp * skin();
  q.direction = -kUp;
  q.maxDistance = 2.0f * skin();
  q.layerMask = kAllLayers;
  q.hitTriggers = false;
  RaycastHit ground;
  return world.Raycast(q, &ground) && Walkable(ground.normal);
}

glm::vec3 CharacterController::MoveHorizontal(PhysicsWorld& world, glm::vec3 from, glm::vec3 motion,
                                              CollisionFlags& flags, Path& path) const {
  CollisionFlags plainFlags = CollisionFlags::None;
  bool blocked = false;
  Path plainPath = path;
  const glm::vec3 plain = Slide(world, from, motion, true, plainFlags, blocked, plainPath);
  if (!blocked || stepOffset <= 0.0f || !grounded_) {
    flags |= plainFlags;
    path = plainPath;
    return plain;
  }

  // Blocked while walking on ground: try stepping up over the obstacle and down onto it.
  PhysicsBody& self = *body();
  const float gap = skin();
  PhysicsWorld::SweepHit hit;
  float rise = stepOffset;
  if (world.SweepController(self, from, from + kUp * (stepOffset + gap), hit))
    rise = std::clamp(hit.distance - gap, 0.0f, stepOffset);
  Path stepPath = path;
  const glm::vec3 raised = from + kUp * rise;
  stepPath.Add(raised);
  CollisionFlags stepFlags = CollisionFlags::None;
  bool blockedAgain = false;
  const glm::vec3 across = Slide(world, raised, motion, true, stepFlags, blockedAgain, stepPath);
  const float drop = rise + gap;
  const float feet = from.y - 0.5f * glm::length(self.segB - self.segA) - self.radius;
  if (world.SweepController(self, across, across - kUp * (drop + gap), hit) && hit.point.y <= feet + stepOffset &&
      (Walkable(hit.normal) || WalkableBeyond(world, hit.point, motion))) {
    const glm::vec3 landed = across - kUp * std::clamp(hit.distance - gap, 0.0f, drop);
    if (HorizontalDistance(from, landed) > HorizontalDistance(from, plain) + 1e-4f) {
      stepPath.Add(landed);
      flags |= stepFlags | CollisionFlags::Below;
      path = stepPath;
      return landed;
    }
  }
  flags |= plainFlags;
  path = plainPath;
  return plain;
}

HUSHWING_COMPONENT(CharacterController) {
  type.Field("radius", &CharacterController::radius)
      .Field("height", &CharacterController::height)
      .Field("center", &CharacterController::center)
      .Field("skinWidth", &CharacterController::skinWidth)
      .Field("stepOffset", &CharacterController::stepOffset)
      .Field("slopeLimit", &CharacterController::slopeLimit)
      .Field("minMoveDistance", &CharacterController::minMoveDistance)
      .Field("isTrigger", &CharacterController::isTrigger);
}

}  // namespace engine
