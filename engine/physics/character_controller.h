// The character controller: an upright capsule moved by Move(), sliding along what it touches.
#pragma once

#include <array>

#include <glm/glm.hpp>

#include "engine/physics/physics.h"

namespace engine {

class PhysicsWorld;

enum class CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) { return CollisionFlags(int(a) | int(b)); }
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
constexpr bool HasFlag(CollisionFlags set, CollisionFlags flag) { return (int(set) & int(flag)) != 0; }

// Also a collider: queries find it and it gets trigger and collision notifications. The capsule
// never turns with its object; it swept-tests every move, so no speed takes it through a wall.
class CharacterController final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  glm::vec3 center{0.0f};
  float skinWidth = 0.08f;   // the gap kept to surfaces; contacts within it count as touching
  float stepOffset = 0.3f;   // ledges up to this height are climbed while grounded
  float slopeLimit = 45.0f;  // degrees; steeper surfaces block like walls
  float minMoveDistance = 0.0f;

  // Moves by `motion` (world units) and reports which sides touched something.
  CollisionFlags Move(glm::vec3 motion);
  // Whether the last Move touched ground below.
  bool isGrounded() const { return grounded_; }
  CollisionFlags collisionFlags() const { return flags_; }
  glm::vec3 velocity() const { return velocity_; }

 protected:
  Shape shape() const override {
    return {.kind = Shape::Kind::Capsule, .center = center, .radius = radius, .height = height, .axis = 1};
  }

 private:
  // The centres the capsule passed through during one move, for trigger crossings.
  struct Path {
    std::array<glm::vec3, 24> points;
    int count = 0;
    void Add(glm::vec3 p) {
      if (count < int(points.size()))
        points[size_t(count++)] = p;
      else
        points.back() = p;
    }
  };
  glm::vec3 Slide(PhysicsWorld& world, glm::vec3 from, glm::vec3 motion, bool horizontal, CollisionFlags& flags,
                  bool& blocked, Path& path) const;
  glm::vec3 MoveHorizontal(PhysicsWorld& world, glm::vec3 from, glm::vec3 motion, CollisionFlags& flags,
                           Path& path) const;
  bool WalkableBeyond(PhysicsWorld& world, glm::vec3 point, glm::vec3 motion) const;
  float skin() const;
  bool Walkable(glm::vec3 normal) const;

  bool grounded_ = false;
  CollisionFlags flags_ = CollisionFlags::None;
  glm::vec3 velocity_{0.0f};
  bool reportedInactive_ = false;
};

}  // namespace engine
