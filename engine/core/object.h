// Objects, handles, game objects and components.
//
// Every engine object owns a slot {index, generation} in one registry; a Ref<T> keeps the slot and
// compares as absent once the object is gone, even after the slot is reused.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;
class Component;
class Transform;
class Collider;
struct Collision;

struct ObjectId {
  uint32_t index = 0;  // 0 means none
  uint32_t generation = 0;
  friend bool operator==(ObjectId, ObjectId) = default;
};

// Thrown when a handle to a destroyed object is used.
class DestroyedObjectError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A readable C++ type name for messages ("engine::Animator").
std::string TypeDisplayName(const std::type_info& type);

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId id() const { return id_; }
  int GetInstanceID() const { return int(id_.index); }
  virtual const std::string& name() const { return name_; }
  virtual void set_name(std::string name) { name_ = std::move(name); }

  // Looks a slot up; null when the object is gone.
  static Object* Find(ObjectId id);

 private:
  ObjectId id_;
  std::string name_;
};

// A handle to an engine object that compares as absent after the object is destroyed.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : id_(object ? object->id() : ObjectId{}) {}
  template <typename U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : id_(other.id()) {}

  T* get() const { return static_cast<T*>(Object::Find(id_)); }
  T* operator->() const { return &Checked(); }
  T& operator*() const { return Checked(); }
  explicit operator bool() const { return get() != nullptr; }
  ObjectId id() const { return id_; }

  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T& Checked() const {
    T* p = get();
    if (!p)
      throw DestroyedObjectError("Tried to use a destroyed or missing " + TypeDisplayName(typeid(T)) +
                                 ". Check the reference with `if (ref)` before using it.");
    return *p;
  }
  ObjectId id_;
};

// Base of everything attached to a game object. `enabled` is the editor's check box.
class Component : public Object {
 public:
  ~Component() override;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  const std::string& name() const override;
  void set_name(std::string name) override;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  // Enabled, on an object active in the hierarchy, and not being destroyed.
  bool isActiveAndEnabled() const;

  template <typename T>
  T* GetComponent() const;
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  T* GetComponentInParent() const;

  // The registered type name ("Guard"), or the C++ name when the type is not registered.
  std::string_view typeName() const;
  // This component as a collider, or null: physics asks it of every component of each object
  // that moved, every step, where a dynamic_cast would compare type names.
  virtual Collider* AsCollider() { return nullptr; }

  // Lifecycle, called by the engine; see the frame order in docs/architecture.md.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base versions do nothing and tell the world so: it stops calling a phase for a
  // component that does not override it, and each frame costs only the components that act.
  virtual void FixedUpdate() { skips_ |= 1u << kFixedList; }
  virtual void Update() { skips_ |= 1u << kUpdateList; }
  virtual void LateUpdate() { skips_ |= 1u << kLateList; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnApplicationPause(bool) {}
  virtual void OnApplicationFocus(bool) {}
  virtual void OnApplicationQuit() {}

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable delivered without its OnDisable yet
  bool destroying_ = false;
  // The world's lists: every component, those that may have FixedUpdate, Update or LateUpdate,
  // and those waiting for Start. A component knows its place in each, kNoSlot when not there.
  enum List { kAllList, kFixedList, kUpdateList, kLateList, kStartList, kListCount };
  static constexpr uint32_t kNoSlot = UINT32_MAX;
  uint32_t slots_[kListCount] = {kNoSlot, kNoSlot, kNoSlot, kNoSlot, kNoSlot};
  uint64_t order_ = 0;  // registration order: Start runs in it
  uint8_t skips_ = 0;   // bit per list: the base version ran, the world stops calling it
};

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  GameObject& gameObject() const { return *owner_; }

  glm::vec3 localPosition() const { return localPosition_; }
  void set_localPosition(glm::vec3 p) { localPosition_ = p, Touch(); }
  glm::quat localRotation() const { return localRotation_; }
  void set_localRotation(glm::quat q) { localRotation_ = glm::normalize(q), Touch(); }
  glm::vec3 localScale() const { return localScale_; }
  void set_localScale(glm::vec3 s) { localScale_ = s, Touch(); }
  glm::vec3 localEulerAngles() const;
  void set_localEulerAngles(glm::vec3 degrees);

  glm::vec3 position() const;
  void set_position(glm::vec3 p);
  glm::quat rotation() const;
  void set_rotation(glm::quat q);
  glm::vec3 eulerAngles() const;
  void set_eulerAngles(glm::vec3 degrees);
  glm::vec3 lossyScale() const;
  void SetPositionAndRotation(glm::vec3 p, glm::quat q);

  glm::vec3 forward() const;
  void set_forward(glm::vec3 direction);
  glm::vec3 right() const;
  glm::vec3 up() const;

  enum class Space { Self, World };
  void Translate(glm::vec3 delta, Space space = Space::Self);
  void Rotate(glm::vec3 eulerDegrees, Space space = Space::Self);
  void Rotate(glm::vec3 axis, float degrees, Space space = Space::Self);
  void LookAt(glm::vec3 target, glm::vec3 worldUp = {0, 1, 0});
  void LookAt(const Transform& target, glm::vec3 worldUp = {0, 1, 0}) { LookAt(target.position(), worldUp); }

  glm::vec3 TransformPoint(glm::vec3 p) const;
  glm::vec3 InverseTransformPoint(glm::vec3 p) const;
  glm::vec3 TransformDirection(glm::vec3 d) const;
  glm::vec3 InverseTransformDirection(glm::vec3 d) const;
  glm::mat4 localToWorldMatrix() const;

  Transform* parent() const { return parent_; }
  // Keeps the world pose when worldPositionStays (the default); otherwise keeps the local pose.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return int(children_.size()); }
  Transform& GetChild(int index) const;
  Transform* Find(std::string_view pathOrName) const;  // "a/b/c" below this transform
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  bool IsChildOf(const Transform& other) const;
  Transform& root();

  // Calls `fn(transform)` once for every live transform set (or re-parented, or whose object
  // changed layer) since the last call, then forgets them: followers such as the physics world
  // visit what moved, not everything. The transforms below each one moved with it.
  template <typename Fn>
  static void TakeChanges(Fn&& fn) {
    std::vector<ObjectId>& changed = Changed();
    for (size_t i = 0; i < changed.size(); ++i)
      if (Transform* t = Live(changed[i])) t->changed_ = false, fn(*t);
    changed.clear();
  }

 private:
  friend class GameObject;
  friend class World;
  void Touch();
  static std::vector<ObjectId>& Changed();
  static Transform* Live(ObjectId object);
  // The world pose is worked out when first asked for after a change here or above, and kept:
  // a stale transform's whole subtree is stale, so marking one stops where it finds one already
  // marked.
  void MarkStale();
  const Transform& Fresh() const;
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  bool changed_ = false;  // listed in Changed()
  mutable bool stale_ = true;
  mutable glm::mat4 world_{1.0f};
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::vec3 worldPosition_{0.0f}, worldScale_{1.0f};
};

class GameObject final : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  // Creates a root object in the active scene; it gets its lifecycle calls as components are added.
  static GameObject& Create(std::string name = "GameObject");

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer, transform_.Touch(); }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  int sceneHandle() const { return scene_; }
  bool isAsset() const { return asset_; }

  // Adds a component; on an active object its Awake and OnEnable run before this returns.
  template <typename T, typename... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  Component& AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

  template <typename T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
    return out;
  }
  template <typename T>
  bool TryGetComponent(T*& out) const {
    return (out = GetComponent<T>()) != nullptr;
  }
  // Depth first, this object first; inactive objects are skipped unless asked for.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children())
      if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  template <typename T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->transform_.parent() ? &o->transform_.parent()->gameObject() : nullptr)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  Component& Attach(std::unique_ptr<Component> component);
  void RefreshActiveInHierarchy();
  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
    for (Transform* child : transform_.children()) child->gameObject().CollectInChildren(out, includeInactive);
  }

  Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set when the object enters the world
  bool asset_ = false;              // prefab template: never in a scene, never updated
  bool inWorld_ = false;
  bool destroying_ = false;
  int scene_ = -1;
  size_t slot_ = 0;  // where the world keeps it: its index among the objects, or the assets
};

template <typename T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}

}  // namespace engine
