// The world: construction and reset, objects and their lifecycle, cloning.
#include "engine/core/world.h"
#include "engine/core/world_impl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"

namespace engine {

namespace {

// Returning a reference to the pointer lets Get fill it and Reset replace it. As a function-local
// static it is ready at the first call, even one made during static initialisation.
World*& Instance() {
  static World* world = nullptr;
  return world;
}

std::string& DataPath() {
  static std::string path = ".";
  return path;
}

}  // namespace

int Application::targetFrameRate = -1;
std::string Application::version = "1.0";
std::string Application::identifier = "com.hushwing.game";
int Screen::sleepTimeout = Screen::SystemSetting;
int Screen::width = 1080;
int Screen::height = 1920;

const std::string& Application::persistentDataPath() { return DataPath(); }
void Application::set_persistentDataPath(std::string path) { DataPath() = std::move(path); }

// A world starts with one scene record, handle 0, which is where DontDestroyOnLoad moves objects.
// The virtual clock is the default and stays unless Reset is given another.
World::World() : impl_(std::make_unique<Impl>()), clock_(std::make_unique<VirtualClock>()) {
  impl_->scenes.push_back(SceneRecord{Scene{0, -1, "DontDestroyOnLoad", ""}});
  // Room for the routines a level runs at once, their states made now: starting and finishing
  // up to this many in a frame allocates nothing. Past it, each new state is made when needed.
  constexpr size_t kRoutineRoom = 256;
  impl_->routines.reserve(kRoutineRoom);
  impl_->spareStates.reserve(kRoutineRoom);
  for (size_t i = 0; i < kRoutineRoom; ++i) impl_->spareStates.push_back(std::make_unique<RoutineState>());
}

// Routines go before objects because destroying a suspended frame runs the destructors of its
// locals, which may refer to components. A running frame is skipped: only a suspended coroutine
// may be destroyed.
World::~World() {
  // Destroy without callbacks: the process or the test is ending.
  for (auto& r : impl_->routines)
    if (!r->dead && !r->running) r->handle.destroy();
  impl_->routines.clear();
  // These lists hold plain pointers to components, so they are emptied before the objects that own
  // those components are released.
  for (auto& list : lists_) list.clear();
  // Children are owned by the same list; release in reverse creation order.
  while (!owned_.empty()) owned_.pop_back();
  impl_->assets.clear();
}

// The world is made on the first call, so no setup is needed before it. A reference kept from here
// dangles after Reset, which deletes the object behind it.
World& World::Get() {
  World*& w = Instance();
  if (!w) w = new World();
  return *w;
}

namespace {
// Hooks belong to the process, not to a World, so they stay connected when Reset swaps the world.
struct Hooks {
  Action<> reset, beforeFrame, afterUpdate;
};
Hooks& ProcessHooks() {
  static Hooks hooks;
  return hooks;
}
}  // namespace

ScopedConnection World::OnReset(std::function<void()> hook) { return ProcessHooks().reset.Connect(std::move(hook)); }
ScopedConnection World::OnBeforeFrame(std::function<void()> hook) {
  return ProcessHooks().beforeFrame.Connect(std::move(hook));
}
ScopedConnection World::OnAfterUpdate(std::function<void()> hook) {
  return ProcessHooks().afterUpdate.Connect(std::move(hook));
}
void World::RunBeforeFrameHooks() { ProcessHooks().beforeFrame.Invoke(); }
void World::RunAfterUpdateHooks() { ProcessHooks().afterUpdate.Invoke(); }

// Replaces the world but carries over the scene loader and build list, which are copied out before
// the old world is deleted. A null clock keeps the new world's virtual clock. The reset hooks run
// last, so they already see the new world, an empty main-thread queue and a cleared list of
// changed transforms.
void World::Reset(std::unique_ptr<Clock> clock) {
  World*& w = Instance();
  SceneLoader loader;
  std::vector<std::string> build;
  if (w) {
    loader = w->sceneLoader_;
    build = w->buildList_;
    delete w;
  }
  w = new World();
  if (clock) w->clock_ = std::move(clock);
  w->sceneLoader_ = std::move(loader);
  w->buildList_ = std::move(build);
  MainThreadQueue::Clear();
  Transform::Changed().clear();
  ProcessHooks().reset.Invoke();
}

// ---------------------------------------------------------------------------------------------
// Objects and lifecycle

bool World::Findable(const Component& c, bool includeInactive) {
  if (c.destroying_ || c.gameObject_->destroying_) return false;
  return includeInactive || (c.gameObject_->activeInHierarchy_ && c.enabled_);
}

// An object's slot_ is its index in owned_, which DestroyNow relies on to release it without a
// search, so it must be set before the push_back changes the size.
GameObject& World::CreateGameObject(std::string name, Transform* parent) {
  auto object = std::make_unique<GameObject>(std::move(name));
  GameObject& go = *object;
  go.slot_ = owned_.size();
  owned_.push_back(std::move(object));
  go.inWorld_ = true;
  go.scene_ = impl_->activeScene >= 0 ? impl_->activeScene : 0;
  // A negative activeScene means there is none; the object then goes into a newly created scene
  // rather than staying in scene 0, whose objects are the DontDestroyOnLoad ones.
  if (impl_->activeScene < 0) go.scene_ = CreateScene("Untitled").handle;
  if (parent) go.transform_.SetParent(parent, false);
  // Comes after parenting, so that the active state is worked out with the parent in place.
  go.RefreshActiveInHierarchy();
  return go;
}

// An asset is owned by impl_->assets, not owned_, and inWorld_ is not set, so the world's searches
// pass it by. Here slot_ indexes the asset list. Adopt later turns such a tree into live objects.
GameObject& World::CreateAsset(std::string name) {
  auto object = std::make_unique<GameObject>(std::move(name));
  object->asset_ = true;
  object->slot_ = impl_->assets.size();
  impl_->assets.push_back(std::move(object));
  return *impl_->assets.back();
}

void World::DiscardAsset(GameObject& root) {
  if (!root.asset_) return;
  std::vector<GameObject*> tree;
  std::function<void(GameObject&)> collect = [&](GameObject& o) {
    tree.push_back(&o);
    for (Transform* child : o.transform_.children_) collect(*child->owner_);
  };
  collect(root);
  if (root.transform_.parent_) {
    // Objects are discarded last built first, so the one going is usually its parent's last child.
    std::vector<Transform*>& siblings = root.transform_.parent_->children_;
    // A reverse iterator's base() is one past the element it names, hence the step forward first.
    // With three children and a match on the last, std::next(it).base() is index 2, the matching
    // element itself.
    if (auto it = std::find(siblings.rbegin(), siblings.rend(), &root.transform_); it != siblings.rend())
      siblings.erase(std::next(it).base());
  }
  // The tree was collected parent first, so walking it backwards frees children before their
  // parents. Dropping what TakeAsset returns is what frees the object.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it)
    if ((*it)->asset_) impl_->TakeAsset(**it);
}

std::vector<GameObject*> World::objects() const {
  std::vector<GameObject*> out;
  CollectObjects(out);
  return out;
}

// Refills the caller's vector, so its capacity can be reused from call to call. Null entries in
// owned_ are holes left by DestroyNow until Compact runs.
void World::CollectObjects(std::vector<GameObject*>& out) const {
  out.clear();
  for (auto& o : owned_)
    if (o && o->inWorld_ && !o->destroying_) out.push_back(o.get());
}

std::vector<GameObject*> World::rootObjects(int sceneHandle) const {
  std::vector<GameObject*> out;
  for (auto& o : owned_)
    if (o && o->inWorld_ && !o->destroying_ && !o->transform_.parent() && o->scene_ == sceneHandle)
      out.push_back(o.get());
  return out;
}

// The slot records where the component sits in the list, which makes removal constant time. A
// component already in the list is left alone, so it can't be entered twice.
void World::Enlist(Component& c, int list) {
  if (c.slots_[list] != Component::kNoSlot) return;
  c.slots_[list] = uint32_t(lists_[list].size());
  lists_[list].push_back(&c);
}

// The entry is nulled, not erased, so other components' slots stay right and a loop walking the
// list by index isn't shifted. Walkers must skip nulls; Compact closes the holes later.
void World::Unlist(Component& c, int list) {
  if (c.slots_[list] == Component::kNoSlot) return;
  lists_[list][c.slots_[list]] = nullptr;
  c.slots_[list] = Component::kNoSlot;
  holes_[list] = true;
}

// order_ grows with each registration. A set bit in skips_ keeps the component off that list: bit
// 1u << kUpdateList, for instance, leaves it out of the update list. The start list is not filled
// here but in OnAttached, once the component is enabled.
void World::Register(Component& component) {
  component.order_ = ++registered_;
  for (int list : {Component::kAllList, Component::kFixedList, Component::kUpdateList, Component::kLateList})
    if (!(component.skips_ & (1u << list))) Enlist(component, list);
}

void World::Unregister(Component& component) {
  for (int list = 0; list < Component::kListCount; ++list) Unlist(component, list);
}

// Brings a component's enable state in line with its object: Awake once, then OnEnable or OnDisable.
void World::OnAttached(Component& c) {
  GameObject& go = *c.gameObject_;
  if (!go.activeInHierarchy_ || c.destroying_) return;
  if (!c.awoken_) {
    // Set before the call, as enableCalled_ is below, so that a nested OnAttached triggered from
    // the callback doesn't run it a second time.
    c.awoken_ = true;
    CallGuarded(&c, [&] { c.Awake(); });
  }
  if (!go.activeInHierarchy_ || c.destroying_) return;  // Awake may have switched it off
  if (c.enabled_ && !c.enableCalled_) {
    c.enableCalled_ = true;
    // A component switched off and on again before its start is still on the list, and Enlist
    // ignores the repeat.
    if (!c.started_) Enlist(c, Component::kStartList);
    CallGuarded(&c, [&] { c.OnEnable(); });
  } else if (!c.enabled_ && c.enableCalled_) {
    c.enableCalled_ = false;
    CallGuarded(&c, [&] { c.OnDisable(); });
  }
}

// Callbacks may add components or children, so the loops use indices and read the size afresh each
// time. They also stop as soon as a callback switches the object off again.
void World::Activate(GameObject& go) {
  go.activeInHierarchy_ = true;
  for (size_t i = 0; i < go.components_.size() && go.activeInHierarchy_; ++i) OnAttached(*go.components_[i]);
  for (size_t i = 0; i < go.transform_.children_.size() && go.activeInHierarchy_; ++i)
    go.transform_.children_[i]->owner_->RefreshActiveInHierarchy();
}

// Unlike Activate, this runs through every component even if a callback changes the active state.
// The flag is cleared first, so OnDisable already sees the object as inactive.
void World::Deactivate(GameObject& go) {
  go.activeInHierarchy_ = false;
  for (size_t i = 0; i < go.components_.size(); ++i) {
    Component& c = *go.components_[i];
    // Routines stop for every component here, enabled or not. OnAttached does not do this when
    // only the component itself is disabled.
    impl_->StopOwnedBy(c.id());
    if (c.enableCalled_) {
      c.enableCalled_ = false;
      CallGuarded(&c, [&] { c.OnDisable(); });
    }
  }
  for (size_t i = 0; i < go.transform_.children_.size(); ++i)
    go.transform_.children_[i]->owner_->RefreshActiveInHierarchy();
}

void World::Adopt(GameObject& root, int sceneHandle) {
  // Take ownership of the whole tree, then run creation calls depth first in file order.
  std::vector<GameObject*> tree;
  std::function<void(GameObject&)> collect = [&](GameObject& go) {
    tree.push_back(&go);
    for (Transform* child : go.transform_.children_) collect(*child->owner_);
  };
  collect(root);
  // The whole tree is owned, placed in the scene and registered before any callback runs, so an
  // Awake in one object can already find the others.
  for (GameObject* go : tree) {
    if (go->asset_) {
      go->asset_ = false;
      // Ownership moves from the asset list to owned_, and slot_ changes meaning with it, from an
      // index in the former to one in the latter.
      owned_.push_back(impl_->TakeAsset(*go));
      go->slot_ = owned_.size() - 1;
    }
    go->inWorld_ = true;
    go->scene_ = sceneHandle;
    for (auto& c : go->components_) Register(*c);
  }
  // This is what sets off the Awake and OnEnable calls, through Activate and OnAttached, if the
  // root turns out to be active.
  root.RefreshActiveInHierarchy();
}

// Only the id is queued, so nothing dangles if the object is freed by other means first. With time
// at 12.0 and a delay of 1.5 the entry is due at 13.5; a zero or negative delay goes to the next
// FlushDestroys.
void World::Destroy(GameObject& object, float delay) {
  if (delay > 0.0f)
    impl_->delayedDestroys.push_back({object.id(), impl_->time + delay});
  else
    impl_->pendingDestroys.push_back(object.id());
}

void World::Destroy(Component& component, float delay) {
  if (delay > 0.0f)
    impl_->delayedDestroys.push_back({component.id(), impl_->time + delay});
  else
    impl_->pendingDestroys.push_back(component.id());
}

void World::DestroyImmediate(GameObject& object) { DestroyNow(object); }
void World::DestroyImmediate(Component& component) { DestroyNow(component); }

void World::DestroyNow(Component& c) {
  if (c.destroying_) return;
  GameObject& go = *c.gameObject_;
  impl_->StopOwnedBy(c.id());
  if (c.enableCalled_) {
    c.enableCalled_ = false;
    CallGuarded(&c, [&] { c.OnDisable(); });
  }
  // Set before OnDestroy, so a destroy requested again from inside that callback returns at the
  // top. OnDestroy is skipped for a component that never had Awake.
  c.destroying_ = true;
  if (c.awoken_) CallGuarded(&c, [&] { c.OnDestroy(); });
  // Must come before the erase below, which frees the component: the lists would otherwise keep a
  // pointer to freed memory. The reference c is dead after that erase.
  Unregister(c);
  auto it = std::find_if(go.components_.begin(), go.components_.end(), [&](auto& p) { return p.get() == &c; });
  if (it != go.components_.end()) go.components_.erase(it);
}

void World::DestroyNow(GameObject& go) {
  if (go.destroying_) return;
  if (go.asset_) return;  // prefab templates live as long as the world
  // OnDisable across the tree, then OnDestroy, then free, children with their parent.
  std::vector<GameObject*> tree;
  std::function<void(GameObject&)> collect = [&](GameObject& o) {
    tree.push_back(&o);
    for (Transform* child : o.transform_.children_) collect(*child->owner_);
  };
  collect(go);
  // The whole tree is marked before any callback, so searches made from OnDisable or OnDestroy no
  // longer return its objects and a nested destroy of one returns at once.
  for (GameObject* o : tree) o->destroying_ = true;
  // Deactivate also reaches the children, so the check passes over objects already switched off by
  // their parent's turn.
  for (GameObject* o : tree)
    if (o->activeInHierarchy_) Deactivate(*o);
  for (GameObject* o : tree) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      // Needed here too, because objects that were already inactive did not go through Deactivate
      // above.
      impl_->StopOwnedBy(c.id());
      c.destroying_ = true;
      if (c.awoken_) CallGuarded(&c, [&] { c.OnDestroy(); });
      Unregister(c);
    }
  }
  if (go.transform_.parent_) std::erase(go.transform_.parent_->children_, &go.transform_);
  go.transform_.parent_ = nullptr;
  go.transform_.MarkStale();
  // Backwards means children before parents. Resetting the slot frees the object but leaves a
  // hole, so other objects keep their slots until Compact.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    GameObject* o = *it;
    o->transform_.children_.clear();
    if (o->slot_ < owned_.size() && owned_[o->slot_].get() == o) owned_[o->slot_].reset(), ownedHoles_ = true;
  }
}

void World::FlushDestroys() {
  // Destroys requested by OnDestroy are carried out in the same flush.
  for (size_t i = 0; i < impl_->pendingDestroys.size(); ++i) {
    Object* o = Object::Find(impl_->pendingDestroys[i]);
    if (auto* go = dynamic_cast<GameObject*>(o))
      DestroyNow(*go);
    else if (auto* c = dynamic_cast<Component*>(o))
      DestroyNow(*c);
  }
  impl_->pendingDestroys.clear();
}

// Closes the holes and renumbers the slots, keeping the order: [A, null, C] becomes [A, C] and C's
// slot goes from 2 to 1. Since entries shift, it must not run while a list is being walked by
// index.
void World::Compact() {
  for (int k = 0; k < Component::kListCount; ++k) {
    if (!holes_[k]) continue;
    std::vector<Component*>& list = lists_[k];
    std::erase(list, nullptr);
    for (size_t i = 0; i < list.size(); ++i) list[i]->slots_[k] = uint32_t(i);
    holes_[k] = false;
  }
  if (ownedHoles_) {
    std::erase(owned_, nullptr);
    for (size_t i = 0; i < owned_.size(); ++i) owned_[i]->slot_ = i;
    ownedHoles_ = false;
  }
  impl_->CompactRoutines();
}

void World::DontDestroyOnLoad(GameObject& object) {
  Transform& root = object.transform_.root();
  if (&root != &object.transform_) {
    Debug::LogWarning("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.", &object);
    return;
  }
  std::function<void(GameObject&)> move = [&](GameObject& o) {
    o.scene_ = 0;
    for (Transform* child : o.transform_.children_) move(*child->owner_);
  };
  move(object);
}

// A plain name matches any active object, in owned_ order. A path is split at the first slash:
// "Level/Door" looks for a root called "Level" and then for "Door" beneath it, going on to the
// next root of that name if the first has no active match.
GameObject* World::FindGameObject(std::string_view nameOrPath) const {
  std::string_view first = nameOrPath.substr(0, nameOrPath.find('/'));
  std::string_view rest = first.size() < nameOrPath.size() ? nameOrPath.substr(first.size() + 1) : std::string_view();
  for (auto& o : owned_) {
    if (!o || !o->inWorld_ || o->destroying_ || !o->activeInHierarchy_) continue;
    if (rest.empty()) {
      if (o->name() == first) return o.get();
    } else if (!o->transform_.parent() && o->name() == first) {
      if (Transform* t = o->transform_.Find(rest); t && t->owner_->activeInHierarchy_) return t->owner_;
    }
  }
  return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  for (auto& o : owned_)
    if (o && o->inWorld_ && !o->destroying_ && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : owned_)
    if (o && o->inWorld_ && !o->destroying_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
  return out;
}

// ---------------------------------------------------------------------------------------------
// Instantiate

namespace {

// Builds the copy as assets, so no lifecycle callback runs while it is incomplete. Along the way
// it records each original id with its clone's id in table, and each component pair whose fields
// are still to be copied.
GameObject& CloneTree(World& world, const GameObject& original, RemapTable& table,
                      std::vector<std::pair<const Component*, Component*>>& pairs) {
  GameObject& copy = world.CreateAsset(original.name());
  table[original.id()] = copy.id();
  copy.set_tag(original.tag());
  copy.set_layer(original.layer());
  copy.SetActive(original.activeSelf());
  copy.transform().set_localPosition(original.transform().localPosition());
  copy.transform().set_localRotation(original.transform().localRotation());
  copy.transform().set_localScale(original.transform().localScale());
  for (auto& c : original.components()) {
    const Component& component = *c;
    // typeid on a reference to a polymorphic object gives its actual class, so a component held
    // through the base class still finds its own registration.
    const ComponentType* type = Registry::Get().Find(typeid(component));
    if (!type) {
      Debug::LogError("Instantiate skipped component " + TypeDisplayName(typeid(component)) + " on '" +
                      original.name() + "': only registered components can be cloned.");
      continue;
    }
    Component& clone = copy.AddComponent(type->create());
    clone.set_enabled(c->enabled());
    table[c->id()] = clone.id();
    pairs.emplace_back(c.get(), &clone);
  }
  for (Transform* child : original.transform().children()) {
    GameObject& childCopy = CloneTree(world, child->gameObject(), table, pairs);
    childCopy.transform().SetParent(&copy.transform(), false);
  }
  return copy;
}

}  // namespace

// Passes the original's world pose, so the copy appears where the original stands even under a
// different parent.
GameObject& World::Instantiate(const GameObject& original, Transform* parent) {
  return Instantiate(original, original.transform().position(), original.transform().rotation(), parent);
}

GameObject& World::Instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation, Transform* parent) {
  RemapTable table;
  std::vector<std::pair<const Component*, Component*>> pairs;
  GameObject& copy = CloneTree(*this, original, table, pairs);
  copy.set_name(original.name() + "(Clone)");
  // Fields are copied once every clone exists, so references inside the tree point into the copy.
  for (auto& [from, to] : pairs) CopyFields(*from, *to, table);
  if (parent) copy.transform_.SetParent(parent, false);
  // Applied after parenting, so the requested pose holds in world space whatever the parent's own
  // transform is.
  copy.transform_.set_position(position);
  copy.transform_.set_rotation(rotation);
  // The copy joins its parent's scene, or else the active one. With neither it falls back to scene
  // 0, where CreateGameObject would create a scene instead.
  int scene = parent ? parent->owner_->scene_ : (impl_->activeScene >= 0 ? impl_->activeScene : 0);
  Adopt(copy, scene);
  return copy;
}

}  // namespace engine
