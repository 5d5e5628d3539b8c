/*
 * Each FixedUpdate goes through the enabled colliders on the belt's own object, asks the physics
 * world what touches them and shifts the transforms of the rigidbodies it finds by one step along
 * worldDirection(). The rigidbodies' velocities are not touched. The rest of the code reads the
 * two enum fields from JSON as range-checked integers and registers the component's fields.
 */
#include "engine/physics/conveyor_belt.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"

namespace engine {

glm::vec3 ConveyorBelt::worldDirection() const {
  const Transform& t = transform();
  switch (direction) {
    case Direction::Up: return t.up();
    case Direction::Down: return -t.up();
    case Direction::Left: return -t.right();
    case Direction::Right: return t.right();
    case Direction::Forward: return t.forward();
    case Direction::Backward: return -t.forward();
  }
  // Reached only when the value matches no enumerator; it then behaves like Down, the default.
  return -t.up();
}

void ConveyorBelt::FixedUpdate() {
  // Contacts are those of the last physics step; each body moves once even when it touches
  // several of the belt's colliders.
  const glm::vec3 step = worldDirection() * (velocity * Time::deltaTime());
  // Emptied before use, so pointers kept from an earlier step, whose bodies may be gone by now,
  // are never compared or followed.
  moved_.clear();
  PhysicsWorld& world = PhysicsWorld::Get();
  for (const auto& component : gameObject().components()) {
    Collider* collider = component->AsCollider();
    if (!collider || !collider->isActiveAndEnabled()) continue;
    world.ForEachContact(*collider, [&](PhysicsBody& other) {
      Rigidbody* rb = other.owner->attachedRigidbody();
      if (!rb || rb->isKinematic) return;
      // At velocity 2 and a delta of 0.02 a body resting on two of the colliders moves 0.04, not
      // 0.08.
      if (std::find(moved_.begin(), moved_.end(), rb) != moved_.end()) return;
      moved_.push_back(rb);
      rb->transform().set_position(rb->transform().position() + step);
    });
  }
}

namespace {

// `last` is the highest enumerator's value, so adding an enumerator means raising the number its
// caller passes.
template <typename E>
void ReadEnum(const nlohmann::json& j, E& v, ReadContext& ctx, int last, const char* what) {
  if (!j.is_number_integer()) ctx.Fail(std::string("expected ") + what + " (an integer), found " + j.type_name());
  // Read as 64 bits and narrowed only after the range check: 4294967297 cut to 32 bits first would
  // pass as 1.
  const auto x = j.get<int64_t>();
  if (x < 0 || x > last)
    ctx.Fail(std::string(what) + " must be 0 to " + std::to_string(last) + ", found " + std::to_string(x));
  v = E(int(x));
}

}  // namespace

void FieldTraits<ConveyorBelt::Direction>::Read(const nlohmann::json& j, ConveyorBelt::Direction& v, ReadContext& ctx) {
  ReadEnum(j, v, ctx, 5, "a belt direction");
}

void FieldTraits<ConveyorBelt::BeltMode>::Read(const nlohmann::json& j, ConveyorBelt::BeltMode& v, ReadContext& ctx) {
  ReadEnum(j, v, ctx, 1, "a belt mode");
}

HUSHWING_COMPONENT(ConveyorBelt) {
  type.Field("velocity", &ConveyorBelt::velocity)
      .Field("direction", &ConveyorBelt::direction)
      .Field("beltMode", &ConveyorBelt::beltMode);
}

}  // namespace engine
