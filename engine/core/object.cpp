/*
 * Gives objects generation-checked handles, ties components to their game objects and keeps the
 * transform hierarchy. Object's constructor and destructor fill and empty slots in one table, and
 * Find resolves an id through it. GameObject and Component compare old and new state and call
 * World when something must be activated, registered or enabled. Transform stores local values; a
 * setter calls Touch, which marks the subtree stale and records the owner's id, and the next
 * world-space read rebuilds the cached values through Fresh, parents first. The slot table and
 * caches have no lock, so use them from one thread at a time.
 */
#include "engine/core/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/mathf.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// The generation is part of each id: once slot 5 is reused, an id holding generation 1 no longer
// matches the slot's 2, and Find returns null.
struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

// Slot 0 is never used so that a zero index can mean "none".
struct SlotTable {
  std::vector<Slot> slots{Slot{}};
  std::vector<uint32_t> free;
};

SlotTable& Slots() {
  static SlotTable table;
  return table;
}

}  // namespace

std::string TypeDisplayName(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : type.name();
  // __cxa_demangle allocates with malloc, so the buffer goes back through free, which accepts the
  // null of a failed call.
  std::free(readable);
  return name;
}

Object::Object() {
  auto& table = Slots();
  uint32_t index;
  if (!table.free.empty()) {
    index = table.free.back();
    table.free.pop_back();
  } else {
    index = uint32_t(table.slots.size());
    table.slots.push_back(Slot{});
  }
  table.slots[index].object = this;
  id_ = ObjectId{index, table.slots[index].generation};
}

Object::~Object() {
  auto& table = Slots();
  Slot& slot = table.slots[id_.index];
  slot.object = nullptr;
  // A slot whose generation would wrap is retired, so an old handle can never match again.
  if (slot.generation == std::numeric_limits<uint32_t>::max()) return;
  ++slot.generation;
  table.free.push_back(id_.index);
}

Object* Object::Find(ObjectId id) {
  if (id.index == 0) return nullptr;
  auto& table = Slots();
  if (id.index >= table.slots.size()) return nullptr;
  const Slot& slot = table.slots[id.index];
  return slot.generation == id.generation ? slot.object : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Component

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name(); }
void Component::set_name(std::string name) { gameObject_->set_name(std::move(name)); }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroying_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (gameObject_ && gameObject_->inWorld_ && gameObject_->activeInHierarchy_ && !destroying_)
    World::Get().OnAttached(*this);  // delivers OnEnable or OnDisable as the new state asks
}

std::string_view Component::typeName() const {
  if (const ComponentType* type = Registry::Get().Find(typeid(*this))) return type->name;
  return typeid(*this).name();  // unregistered types are rare: tests and tools
}

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(std::string name) { set_name(std::move(name)); }

GameObject::~GameObject() = default;

GameObject& GameObject::Create(std::string name) { return World::Get().CreateGameObject(std::move(name)); }

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
  const Transform* parent = transform_.parent();
  // Active means in the world, not being destroyed, switched on itself and under an active parent.
  // Under an inactive parent activeSelf_ can stay true while this is false. World is called only
  // when the result differs from the current state.
  bool want = inWorld_ && !destroying_ && activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  if (want == activeInHierarchy_) { return; }
  if (want)
    World::Get().Activate(*this);
  else
    World::Get().Deactivate(*this);
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.gameObject_ = this;
  components_.push_back(std::move(component));
  if (inWorld_) {
    // Registration comes before OnAttached; a component added while the object is outside the
    // world gets neither call here.
    World::Get().Register(c);
    if (activeInHierarchy_) World::Get().OnAttached(c);
  }
  return c;
}

// ---------------------------------------------------------------------------------------------
// Transform

namespace {

// Euler angles apply z first, then x, then y (q = qy * qx * qz): content authored in degrees
// relies on this order.
glm::quat FromEulerDegrees(glm::vec3 e) {
  const glm::vec3 r = glm::radians(e);
  glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  // Adding 360 to a tiny negative such as -1e-9 rounds to exactly 360 in float, which this turns
  // into 0; -30 simply becomes 330.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}

// Reads the angles back from the matrix of qy * qx * qz, where m12 is -sin x. Since asin gives x
// between -90 and 90 degrees, angles may return in another form of the same rotation: (120, 0, 0)
// comes back as about (60, 180, 180).
glm::vec3 ToEulerDegrees(glm::quat q) {
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]
  float m12 = m[2][1], m02 = m[2][0], m22 = m[2][2], m10 = m[0][1], m11 = m[1][1], m00 = m[0][0], m20 = m[0][2];
  float sx = glm::clamp(-m12, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(m02, m22);
    z = std::atan2(m10, m11);
  } else {
    // With x near 90 or -90 degrees, y and z turn about the same axis, so z is set to 0 and y
    // carries the whole turn.
    y = std::atan2(-m20, m00);
    z = 0.0f;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

}  // namespace

glm::quat Quaternion::Euler(glm::vec3 degrees) { return FromEulerDegrees(degrees); }
glm::vec3 Quaternion::EulerAngles(glm::quat q) { return ToEulerDegrees(q); }
glm::quat Quaternion::LookRotation(glm::vec3 forward, glm::vec3 up) {
  if (glm::dot(forward, forward) < 1e-12f) return glm::quat(1, 0, 0, 0);
  glm::vec3 z = glm::normalize(forward);
  glm::vec3 x = glm::cross(up, z);
  if (glm::dot(x, x) < 1e-12f) {  // looking straight along up: pick any perpendicular
    // The 0.9 test picks an axis well away from z, so this cross product cannot vanish. For z =
    // (0, 1, 0) it uses (1, 0, 0) and x becomes (0, 0, 1).
    x = glm::cross(std::abs(z.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1), z);
  }
  x = glm::normalize(x);
  glm::vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}
glm::quat Quaternion::AngleAxis(float degrees, glm::vec3 axis) {
  return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}
float Quaternion::Angle(glm::quat a, glm::quat b) {
  // q and -q are the same rotation, hence abs; min keeps rounding from pushing acos out of its
  // domain. For turns of 0 and 90 degrees about one axis the dot is 0.7071, acos gives 45 degrees
  // and doubling gives 90.
  float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return glm::degrees(2.0f * std::acos(d));
}
glm::quat Quaternion::RotateTowards(glm::quat from, glm::quat to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle <= 0.0f) return to;
  // With 90 degrees left and a limit of 30 this is slerp at 1/3; capping the fraction at 1 stops
  // overshoot.
  return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

glm::vec3 Transform::localEulerAngles() const { return ToEulerDegrees(localRotation_); }
void Transform::set_localEulerAngles(glm::vec3 degrees) {
  localRotation_ = FromEulerDegrees(degrees);
  Touch();
}

std::vector<ObjectId>& Transform::Changed() {
  static std::vector<ObjectId> changed;
  return changed;
}

// Call after changing a local value or the parent. changed_ keeps the transform from being listed
// again while it is set. Ids are stored rather than pointers so that a destroyed owner resolves to
// null in Live.
void Transform::Touch() {
  MarkStale();
  if (changed_) return;
  changed_ = true;
  Changed().push_back(owner_->id());
}

Transform* Transform::Live(ObjectId object) {
  auto* go = static_cast<GameObject*>(Object::Find(object));
  return go ? &go->transform() : nullptr;
}

void Transform::MarkStale() {
  // Stopping early relies on a stale transform's descendants being stale already. Fresh keeps that
  // true by refreshing the parent before it clears a child's flag, and SetParent by touching the
  // moved transform.
  if (stale_) return;
  stale_ = true;
  for (Transform* child : children_) child->MarkStale();
}

const Transform& Transform::Fresh() const {
  if (!stale_) return *this;
  // The same products, in the same order, as walking the parents on every call gave.
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                          glm::scale(glm::mat4(1.0f), localScale_);
  // Under an unrotated parent at (10, 0, 0) scaled by 2, a local position of (1, 0, 0) becomes
  // (12, 0, 0). worldScale_ is a plain per-axis product that leaves rotation out.
  if (parent_) {
    const Transform& p = parent_->Fresh();
    world_ = p.world_ * local;
    worldPosition_ = glm::vec3(p.world_ * glm::vec4(localPosition_, 1.0f));
    worldRotation_ = p.worldRotation_ * localRotation_;
    worldScale_ = p.worldScale_ * localScale_;
  } else {
    world_ = local;
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  stale_ = false;
  return *this;
}

glm::mat4 Transform::localToWorldMatrix() const { return Fresh().world_; }

glm::vec3 Transform::position() const { return Fresh().worldPosition_; }

void Transform::set_position(glm::vec3 p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Touch();
}

glm::quat Transform::rotation() const { return Fresh().worldRotation_; }

void Transform::set_rotation(glm::quat q) {
  q = glm::normalize(q);
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
  Touch();
}

glm::vec3 Transform::eulerAngles() const { return ToEulerDegrees(rotation()); }
void Transform::set_eulerAngles(glm::vec3 degrees) { set_rotation(FromEulerDegrees(degrees)); }

glm::vec3 Transform::lossyScale() const { return Fresh().worldScale_; }

void Transform::SetPositionAndRotation(glm::vec3 p, glm::quat q) {
  set_position(p);
  set_rotation(q);
}

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
void Transform::set_forward(glm::vec3 direction) { set_rotation(Quaternion::LookRotation(direction)); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

void Transform::Translate(glm::vec3 delta, Space space) {
  set_position(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(glm::vec3 eulerDegrees, Space space) {
  glm::quat q = FromEulerDegrees(eulerDegrees);
  // Self multiplies on the right, which turns about the object's own axes; otherwise the turn goes
  // on the left of the world rotation, about the world's axes.
  if (space == Space::Self)
    localRotation_ = glm::normalize(localRotation_ * q), Touch();
  else
    set_rotation(q * rotation());
}

void Transform::Rotate(glm::vec3 axis, float degrees, Space space) {
  if (glm::dot(axis, axis) < 1e-12f) return;
  glm::quat q = Quaternion::AngleAxis(degrees, axis);
  if (space == Space::Self)
    localRotation_ = glm::normalize(localRotation_ * q), Touch();
  else
    set_rotation(q * rotation());
}

void Transform::LookAt(glm::vec3 target, glm::vec3 worldUp) {
  glm::vec3 dir = target - position();
  if (glm::dot(dir, dir) < 1e-12f) return;
  set_rotation(Quaternion::LookRotation(dir, worldUp));
}

glm::vec3 Transform::TransformPoint(glm::vec3 p) const { return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f)); }
glm::vec3 Transform::InverseTransformPoint(glm::vec3 p) const {
  return glm::vec3(glm::inverse(localToWorldMatrix()) * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::TransformDirection(glm::vec3 d) const { return rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(glm::vec3 d) const { return glm::inverse(rotation()) * d; }

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // Checked before anything changes, so a throw leaves the hierarchy as it was. The walk starts at
  // parent itself, which also refuses an object as its own parent.
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) throw std::logic_error("SetParent would make '" + owner_->name() + "' its own ancestor.");
  // The world pose must be read here, under the old parent, before parent_ changes.
  glm::vec3 pos = position();
  glm::quat rot = rotation();
  glm::vec3 scale = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  Touch();
  if (parent_) {
    parent_->children_.push_back(this);
    if (owner_->inWorld_ && parent_->owner_->inWorld_) owner_->scene_ = parent_->owner_->scene_;
  }
  if (worldPositionStays) {
    set_position(pos);
    set_rotation(rot);
    glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
    // Local scale is world scale over the new parent's: 2 under a parent scaled by 4 gives 0.5.
    // Where the parent's axis is zero the world value is kept, which avoids dividing by zero.
    localScale_ = glm::vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                            ps.z != 0 ? scale.z / ps.z : scale.z);
    Touch();
  }
  owner_->RefreshActiveInHierarchy();
}

Transform& Transform::GetChild(int index) const {
  if (index < 0 || index >= int(children_.size()))
    throw std::out_of_range("GetChild(" + std::to_string(index) + ") on '" + owner_->name() + "', which has " +
                            std::to_string(children_.size()) + " children.");
  return *children_[size_t(index)];
}

// Walks one name per step through direct children: "arm/hand" finds arm here, then hand in arm.
// The first child of a given name wins, and a later namesake is not tried if the rest of the path
// fails. An empty path gives this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* child : at->children_)
      if (child->owner_->name() == part) {
        next = child;
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  for (size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i] == this) return int(i);
  return 0;
}

bool Transform::IsChildOf(const Transform& other) const {
  // The walk starts at this transform, so it counts as a child of itself.
  for (const Transform* p = this; p; p = p->parent_)
    if (p == &other) return true;
  return false;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

}  // namespace engine
