// A conveyor belt: carries the non-kinematic rigidbodies touching its colliders along one of its
// own axes at a fixed speed, once per physics step.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/physics.h"

namespace engine {

class ConveyorBelt final : public Component {
 public:
  enum class Direction { Up = 0, Down = 1, Left = 2, Right = 3, Forward = 4, Backward = 5 };
  // Push moves the touching bodies themselves. Pull moves the belt back against its direction
  // and returns it within the step, the way a belt drags what rests on it; without friction in
  // this engine the resting bodies are carried by the same distance as with Push.
  enum class BeltMode { Push = 0, Pull = 1 };

  float velocity = 1.0f;  // units per second
  Direction direction = Direction::Down;
  BeltMode beltMode = BeltMode::Push;

  // The world direction the belt carries things in.
  glm::vec3 worldDirection() const;

  void FixedUpdate() override;

 private:
  std::vector<Rigidbody*> moved_;  // during one step only
};

template <>
struct FieldTraits<ConveyorBelt::Direction> {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "belt direction"; }
  static void Read(const nlohmann::json& j, ConveyorBelt::Direction& v, ReadContext& ctx);
  static nlohmann::json Write(ConveyorBelt::Direction v) { return int(v); }
};

template <>
struct FieldTraits<ConveyorBelt::BeltMode> {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "belt mode"; }
  static void Read(const nlohmann::json& j, ConveyorBelt::BeltMode& v, ReadContext& ctx);
  static nlohmann::json Write(ConveyorBelt::BeltMode v) { return int(v); }
};

}  // namespace engine
