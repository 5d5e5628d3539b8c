// Physics: colliders, rigidbodies, layers and queries over Bullet's collision world (no dynamics).
//
// Colliders follow their objects at every physics step; queries see the poses of the last step
// (or of the last Physics::SyncTransforms()). A collider's own fields (size, radius, isTrigger...)
// are read when it is enabled, at every step while it is new or moving, whenever its object is
// moved, re-parented or changes layer, and at Physics::SyncTransforms(): a collider that has
// kept still for a while is not read again until then, so that still bodies cost nothing. Trigger and collision
// notifications are delivered during the fixed step when one of the two colliders has a rigidbody or is a character
// controller.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/field_traits.h"
#include "engine/core/object.h"

namespace engine {

class Rigidbody;
class MeshCollider;
struct PhysicsBody;
struct BodyInput;

// A set of the 32 layers, one bit each. Layer names are project settings.
struct LayerMask {
  int value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(int bits) : value(bits) {}
  constexpr operator int() const { return value; }

  static constexpr int kLayerCount = 32;
  // -1 when no layer has that name.
  static int NameToLayer(std::string_view name);
  // Empty for an unnamed layer or one out of range.
  static const std::string& LayerToName(int layer);
  // Names that no layer has add nothing.
  static int GetMask(std::initializer_list<std::string_view> names);
  static int GetMask(std::span<const std::string> names);
  // False (and nothing changes) when the layer is out of range or the name is taken by another.
  static bool SetLayerName(int layer, std::string name);
  // Back to the built-in names: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI".
  static void ResetLayerNames();
  // The built-in names plus a table from content, {"8": "Obstacle", "9": "Hero"}. Returns the
  // problem (and changes nothing) when the table is not one.
  static std::string SetLayerNames(const nlohmann::json& table);
};

// Content writes a mask as an integer or as a list of layer names.
template <>
struct FieldTraits<LayerMask> {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "layer mask"; }
  static void Read(const nlohmann::json& j, LayerMask& v, ReadContext& ctx);
  static nlohmann::json Write(LayerMask v) { return v.value; }
};

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

constexpr int kIgnoreRaycastLayer = 1 << 2;
constexpr int kDefaultRaycastLayers = ~kIgnoreRaycastLayer;
constexpr int kAllLayers = ~0;

struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
  Ref<Collider> collider;

  Transform* transform() const;
  Rigidbody* rigidbody() const;
};

struct ContactPoint {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // points from the other collider towards the receiver
  float separation = 0.0f;
};

// What OnCollisionEnter receives; the pointers are valid during the call.
struct Collision {
  Collider* collider = nullptr;  // the other collider
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  Rigidbody* rigidbody = nullptr;  // the other's, or null
  ContactPoint contact;
  int contactCount() const { return 1; }
  const ContactPoint& GetContact(int) const { return contact; }
};

class Physics {
 public:
  static constexpr float kInfinity = INFINITY;

  static bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance = kInfinity,
                      int layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(glm::vec3 start, glm::vec3 end, int layerMask = kDefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(glm::vec3 start, glm::vec3 end, RaycastHit& hit, int layerMask = kDefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Colliders touching or inside the sphere.
  static std::vector<Ref<Collider>> OverlapSphere(
      glm::vec3 center, float radius, int layerMask = kAllLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Fills `results` without allocating and returns how many it stored; the rest are not reported.
  static int OverlapSphereNonAlloc(glm::vec3 center, float radius, std::span<Ref<Collider>> results,
                                   int layerMask = kAllLayers,
                                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Whether queries with UseGlobal report triggers (true unless changed).
  static bool queriesHitTriggers();
  static void set_queriesHitTriggers(bool on);

  // Brings every collider to its object's current pose and settings now, instead of at the next step.
  static void SyncTransforms();

  // Rays cast since the process started, for benchmarks and diagnostics.
  static uint64_t raycastCount();
};

// Base of every collider. Fields are read as the file's head describes.
class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger = false;

  // The rigidbody on this object or the nearest parent, or null.
  Rigidbody* attachedRigidbody() const;
  Collider* AsCollider() override { return this; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  friend struct PhysicsBody;
  friend struct BodyInput;
  friend class PhysicsWorld;
  // The collider's shape in its object's frame; the world applies the object's pose and scale.
  struct Shape {
    enum class Kind { Box, Sphere, Capsule, Mesh } kind = Kind::Box;
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};  // box
    float radius = 0.5f;   // sphere, capsule
    float height = 2.0f;   // capsule, end to end
    int axis = 1;          // capsule: 0 x, 1 y, 2 z
    const MeshCollider* mesh = nullptr;
    uint64_t meshVersion = 0;
    friend bool operator==(const Shape&, const Shape&) = default;
  };
  virtual Shape shape() const = 0;
  PhysicsBody* body() const { return body_; }

 private:
  PhysicsBody* body_ = nullptr;  // owned by the physics world while enabled
};

class BoxCollider final : public Collider {
 public:
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};

 protected:
  Shape shape() const override { return {.kind = Shape::Kind::Box, .center = center, .size = size}; }
};

class SphereCollider final : public Collider {
 public:
  glm::vec3 center{0.0f};
  float radius = 0.5f;

 protected:
  Shape shape() const override { return {.kind = Shape::Kind::Sphere, .center = center, .radius = radius}; }
};

class CapsuleCollider final : public Collider {
 public:
  glm::vec3 center{0.0f};
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  int direction = 1;    // axis: 0 x, 1 y, 2 z

 protected:
  Shape shape() const override {
    return {.kind = Shape::Kind::Capsule, .center = center, .radius = radius, .height = height, .axis = direction};
  }
};

// Triangles for a mesh collider: indices in threes, each below the vertex count.
struct TriangleMesh {
  std::vector<glm::vec3> vertices;
  std::vector<int> triangles;
  bool Valid(std::string* problem = nullptr) const;
};

template <>
struct FieldTraits<TriangleMesh> {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "triangle mesh"; }
  static void Read(const nlohmann::json& j, TriangleMesh& v, ReadContext& ctx);
  static nlohmann::json Write(const TriangleMesh& v);
};

// A static triangle mesh. A triangle is hit from the side its normal (v1 - v0) x (v2 - v0) faces.
class MeshCollider final : public Collider {
 public:
  // Read when the collider is enabled; change it at run time through SetMesh.
  TriangleMesh mesh;

  // Replaces the triangles; false (and an error, the mesh unchanged) when they are not valid.
  bool SetMesh(TriangleMesh triangles);

 protected:
  Shape shape() const override;

 private:
  uint64_t version_ = 0;
};

// Without dynamics a rigidbody marks its colliders as moving things: they get trigger and
// collision notifications. Non-kinematic bodies are the ones conveyor belts carry.
class Rigidbody final : public Component {
 public:
  ~Rigidbody() override;

  bool isKinematic = false;
  bool useGravity = true;  // kept for content; nothing falls without dynamics

  glm::vec3 position() const;
  void MovePosition(glm::vec3 position);
  void MoveRotation(glm::quat rotation);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
