/*
 * Implements the layer name table, the public physics queries, and the collider and rigidbody
 * components. Queries check and normalise their arguments here, then hand the search to the single
 * PhysicsWorld. Components tell that same world when they are enabled, disabled, destroyed or
 * given a new mesh. The layer names are one table shared by the whole process, which turns names
 * into the bit masks that queries filter by. The JSON readers check layer masks and meshes as they
 * load.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/physics/physics_world.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Layers

namespace {

using LayerTable = std::array<std::string, LayerMask::kLayerCount>;

// Slots not set here stay empty strings, which means the layer has no name.
LayerTable BuiltInLayers() {
  LayerTable n;
  n[0] = "Default";
  n[1] = "TransparentFX";
  n[2] = "Ignore Raycast";
  n[4] = "Water";
  n[5] = "UI";
  return n;
}

// Built on first use, so it also works when called during the start-up of other static objects.
// Callers get the table itself and change it in place.
LayerTable& LayerNames() {
  static LayerTable names = BuiltInLayers();
  return names;
}

// Far enough for any level, short enough for float arithmetic along the ray.
constexpr float kMaxRayLength = 1e6f;

// A NaN radius fails the >= comparison and an infinite one the last test; a radius of zero is
// accepted.
bool ValidSphere(glm::vec3 center, float radius) { return IsFinite(center) && radius >= 0.0f && std::isfinite(radius); }

// The global setting is read on each call, so changing it affects the next query that uses
// UseGlobal and none that states its own choice.
bool HitTriggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide ||
         (q == QueryTriggerInteraction::UseGlobal && PhysicsWorld::Get().queriesHitTriggers);
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Without this an empty name would match the first unnamed slot, which is 3 in the built-in
  // table.
  if (name.empty()) return -1;
  const auto& names = LayerNames();
  for (int i = 0; i < kLayerCount; ++i)
    if (names[size_t(i)] == name) return i;
  return -1;
}

// Returns a reference, so an out-of-range layer needs a lasting empty string to refer to. A
// reference to a real slot shows later renames.
const std::string& LayerMask::LayerToName(int layer) {
  static const std::string none;
  return layer >= 0 && layer < kLayerCount ? LayerNames()[size_t(layer)] : none;
}

// Names that no layer has are skipped without a report. With the built-in table, "Water" and "UI"
// give 1 << 4 | 1 << 5 = 48. The bits are gathered unsigned because layer 31 uses the sign bit of
// an int.
template <typename Names>
static int MaskOf(const Names& names) {
  unsigned mask = 0;
  for (std::string_view n : names)
    if (int layer = LayerMask::NameToLayer(n); layer >= 0) mask |= 1u << layer;
  return int(mask);
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) { return MaskOf(names); }
int LayerMask::GetMask(std::span<const std::string> names) { return MaskOf(names); }

bool LayerMask::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= kLayerCount) return false;
  // Keeps names unique, yet lets a layer be given the name it already has. An empty name finds no
  // owner, so it passes and clears the slot.
  if (const int owner = NameToLayer(name); owner >= 0 && owner != layer) return false;
  LayerNames()[size_t(layer)] = std::move(name);
  return true;
}

void LayerMask::ResetLayerNames() { LayerNames() = BuiltInLayers(); }

// Returns an empty string on success, otherwise the problem. The new table is built aside and
// swapped in at the end, so a failure leaves the current names alone. Layers the input omits go
// back to their built-in names, whatever they were called before.
std::string LayerMask::SetLayerNames(const nlohmann::json& table) {
  if (!table.is_object())
    return std::string("expected an object from layer number to name, found ") + table.type_name();
  LayerTable names = BuiltInLayers();
  for (const auto& [key, value] : table.items()) {
    int layer = -1;
    // Parsing stops at the first character that is not part of the number, so the end must be
    // compared too: "3x" would otherwise count as 3.
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), layer);
    if (ec != std::errc() || end != key.data() + key.size() || layer < 0 || layer >= kLayerCount)
      return "\"" + key + "\" is not a layer number (0 to 31)";
    if (!value.is_string() || value.get<std::string>().empty()) return "layer " + key + ": expected a name";
    names[size_t(layer)] = value.get<std::string>();
  }
  // Duplicates are looked for only once the table is complete, so entries may come in any order.
  // Naming layer 8 "Water" fails against built-in layer 4, unless the same input renames layer 4.
  for (int i = 0; i < kLayerCount; ++i)
    for (int j = i + 1; j < kLayerCount; ++j)
      if (!names[size_t(i)].empty() && names[size_t(i)] == names[size_t(j)])
        return "layers " + std::to_string(i) + " and " + std::to_string(j) + " are both named \"" + names[size_t(i)] +
               "\"";
  LayerNames() = std::move(names);
  return {};
}

void FieldTraits<LayerMask>::Read(const nlohmann::json& j, LayerMask& v, ReadContext& ctx) {
  if (j.is_number_integer()) {
    const auto x = j.get<int64_t>();
    // Both the signed and the unsigned spelling of a 32-bit mask are taken: -1 and 4294967295 each
    // set all 32 bits.
    if (x < INT32_MIN || x > int64_t(UINT32_MAX)) ctx.Fail("layer mask out of range: " + j.dump());
    v = int(uint32_t(x));
    return;
  }
  // Stricter than GetMask: a name that no layer has is an error here, so a misspelt layer in data
  // does not quietly drop out of the mask.
  auto layerOf = [&](const nlohmann::json& name) {
    if (!name.is_string()) ctx.Fail("expected a layer name, found " + std::string(name.type_name()));
    const int layer = LayerMask::NameToLayer(name.get<std::string>());
    if (layer < 0) ctx.Fail("no layer is named \"" + name.get<std::string>() + "\"");
    return 1u << layer;
  };
  if (j.is_string()) {
    v = int(layerOf(j));
    return;
  }
  if (!j.is_array())
    ctx.Fail(std::string("expected a layer mask (integer or list of layer names), found ") + j.type_name());
  // An empty list gives mask 0, and a name listed twice counts once.
  unsigned mask = 0;
  for (const auto& name : j) mask |= layerOf(name);
  v = int(mask);
}

// ---------------------------------------------------------------------------------------------
// Queries

Transform* RaycastHit::transform() const {
  // A hit that holds no collider gives null, so callers must check before using the result.
  Collider* c = collider.get();
  return c ? &c->transform() : nullptr;
}

Rigidbody* RaycastHit::rigidbody() const {
  Collider* c = collider.get();
  return c ? c->attachedRigidbody() : nullptr;
}

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  RaycastHit unused;
  return Raycast(origin, direction, unused, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  const float len = glm::length(direction);
  // Written as !(maxDistance > 0) so that NaN is refused along with zero and negative distances.
  // The length test covers directions that are not finite, and those too short to divide by.
  if (!IsFinite(origin) || !std::isfinite(len) || len < 1e-12f || !(maxDistance > 0.0f)) return false;
  RayQuery q;
  q.origin = origin;
  // With a unit direction the distance is in world units: direction (0, 0, 5) with maxDistance 2
  // reaches 2 units, not 10.
  q.direction = direction / len;
  // An infinite maxDistance is allowed and becomes the cap.
  q.maxDistance = std::min(maxDistance, kMaxRayLength);
  q.layerMask = layerMask;
  q.hitTriggers = HitTriggers(triggers);
  return PhysicsWorld::Get().Raycast(q, &hit);
}

bool Physics::Linecast(glm::vec3 start, glm::vec3 end, int layerMask, QueryTriggerInteraction triggers) {
  RaycastHit unused;
  return Linecast(start, end, unused, layerMask, triggers);
}

bool Physics::Linecast(glm::vec3 start, glm::vec3 end, RaycastHit& hit, int layerMask,
                       QueryTriggerInteraction triggers) {
  // Raycast normalises the difference, so the separate length is what ends the ray at `end`. Two
  // equal points give length 0 and so no hit.
  return Raycast(start, end - start, hit, glm::length(end - start), layerMask, triggers);
}

std::vector<Ref<Collider>> Physics::OverlapSphere(glm::vec3 center, float radius, int layerMask,
                                                  QueryTriggerInteraction triggers) {
  std::vector<Ref<Collider>> out;
  if (!ValidSphere(center, radius)) return out;
  PhysicsWorld::Get().Overlap(center, radius, layerMask, HitTriggers(triggers), [&](PhysicsBody& b) {
    out.emplace_back(b.owner);
    // True asks for the next body, so every overlap reported is collected.
    return true;
  });
  return out;
}

// Fills `results` from the front and returns how many were written; entries past that count keep
// their old contents. A return equal to the span's size may mean that more colliders overlapped
// than fitted.
int Physics::OverlapSphereNonAlloc(glm::vec3 center, float radius, std::span<Ref<Collider>> results, int layerMask,
                                   QueryTriggerInteraction triggers) {
  if (results.empty() || !ValidSphere(center, radius)) return 0;
  size_t count = 0;
  PhysicsWorld::Get().Overlap(center, radius, layerMask, HitTriggers(triggers), [&](PhysicsBody& b) {
    results[count++] = b.owner;
    // False ends the search once the span is full; another call would write past its end. The
    // empty span is turned away above because the first write comes before this test.
    return count < results.size();
  });
  return int(count);
}

bool Physics::queriesHitTriggers() { return PhysicsWorld::Get().queriesHitTriggers; }
void Physics::set_queriesHitTriggers(bool on) { PhysicsWorld::Get().queriesHitTriggers = on; }
void Physics::SyncTransforms() { PhysicsWorld::Get().SyncAll(); }
uint64_t Physics::raycastCount() { return PhysicsWorld::Get().raycastCount; }

// ---------------------------------------------------------------------------------------------
// Colliders and rigidbodies

Collider::~Collider() {
  // A collider without a body has nothing to take out, so its destruction leaves the world alone.
  if (body_) PhysicsWorld::Get().Remove(*this);
}

// Looked up on every call and not stored, so the answer follows changes to the hierarchy.
Rigidbody* Collider::attachedRigidbody() const { return GetComponentInParent<Rigidbody>(); }

void Collider::OnEnable() { PhysicsWorld::Get().Add(*this); }
void Collider::OnDisable() { PhysicsWorld::Get().Remove(*this); }

// `problem` may be null when only the verdict matters. Indices are checked for sign before the
// cast to size_t, which would turn -1 into a huge number. A mesh with no vertices and no triangles
// is valid.
bool TriangleMesh::Valid(std::string* problem) const {
  auto fail = [&](std::string why) {
    if (problem) *problem = std::move(why);
    return false;
  };
  if (triangles.size() % 3 != 0) return fail("triangle indices must come in threes");
  for (int i : triangles)
    if (i < 0 || size_t(i) >= vertices.size())
      return fail("triangle index " + std::to_string(i) + " is not below the vertex count " +
                  std::to_string(vertices.size()));
  for (glm::vec3 v : vertices)
    if (!IsFinite(v)) return fail("vertex is not finite");
  return true;
}

void FieldTraits<TriangleMesh>::Read(const nlohmann::json& j, TriangleMesh& v, ReadContext& ctx) {
  if (!j.is_object())
    ctx.Fail(std::string("expected {\"vertices\": [...], \"triangles\": [...]}, found ") + j.type_name());
  TriangleMesh mesh;
  if (j.contains("vertices")) FieldTraits<std::vector<glm::vec3>>::Read(j["vertices"], mesh.vertices, ctx);
  if (j.contains("triangles")) FieldTraits<std::vector<int>>::Read(j["triangles"], mesh.triangles, ctx);
  // Either entry may be left out and then stays empty, so a misspelt key has to be an error or it
  // would load as a missing list.
  for (const auto& [key, value] : j.items())
    if (key != "vertices" && key != "triangles") ctx.Fail("unknown mesh entry \"" + key + "\"");
  if (std::string problem; !mesh.Valid(&problem)) ctx.Fail(problem);
  // Assigned last, after the whole mesh has been checked.
  v = std::move(mesh);
}

nlohmann::json FieldTraits<TriangleMesh>::Write(const TriangleMesh& v) {
  return {{"vertices", FieldTraits<std::vector<glm::vec3>>::Write(v.vertices)}, {"triangles", v.triangles}};
}

bool MeshCollider::SetMesh(TriangleMesh triangles) {
  std::string problem;
  if (!triangles.Valid(&problem)) {
    Debug::LogError("MeshCollider.SetMesh: " + problem + "; the mesh is unchanged", this);
    return false;
  }
  mesh = std::move(triangles);
  // shape() describes the mesh by a pointer to this collider, which is the same before and after,
  // so the version is what sets the new mesh apart. It must go up before Resync below.
  ++version_;
  if (body()) PhysicsWorld::Get().Resync(*body());
  return true;
}

// The shape points back at this collider instead of copying the triangles, so it must not be used
// after the collider is gone.
Collider::Shape MeshCollider::shape() const {
  return {.kind = Shape::Kind::Mesh, .mesh = this, .meshVersion = version_};
}

glm::vec3 Rigidbody::position() const { return transform().position(); }
// Writes the transform at once, without a sweep for obstacles on the way.
void Rigidbody::MovePosition(glm::vec3 position) { transform().set_position(position); }
void Rigidbody::MoveRotation(glm::quat rotation) { transform().set_rotation(rotation); }
void Rigidbody::OnEnable() { PhysicsWorld::Get().RigidbodiesChanged(); }
void Rigidbody::OnDisable() { PhysicsWorld::Get().RigidbodiesChanged(); }
Rigidbody::~Rigidbody() {
  // Asks for the world only if there is one, so destroying a rigidbody, for instance at shutdown,
  // does not create it.
  if (PhysicsWorld* w = PhysicsWorld::IfCreated()) w->RigidbodiesChanged();
}

HUSHWING_COMPONENT(BoxCollider) {
  type.Field("isTrigger", &BoxCollider::isTrigger)
      .Field("center", &BoxCollider::center)
      .Field("size", &BoxCollider::size);
}

HUSHWING_COMPONENT(SphereCollider) {
  type.Field("isTrigger", &SphereCollider::isTrigger)
      .Field("center", &SphereCollider::center)
      .Field("radius", &SphereCollider::radius);
}

HUSHWING_COMPONENT(CapsuleCollider) {
  type.Field("isTrigger", &CapsuleCollider::isTrigger)
      .Field("center", &CapsuleCollider::center)
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
}

// The mesh field is read through FieldTraits<TriangleMesh> above, which applies the same Valid()
// check as SetMesh.
HUSHWING_COMPONENT(MeshCollider) {
  type.Field("isTrigger", &MeshCollider::isTrigger).Field("mesh", &MeshCollider::mesh);
}

HUSHWING_COMPONENT(Rigidbody) {
  type.Field("isKinematic", &Rigidbody::isKinematic).Field("useGravity", &Rigidbody::useGravity);
}

}  // namespace engine
