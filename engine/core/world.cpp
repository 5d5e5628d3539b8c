#include "engine/core/world.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// State kept by the world: time, scenes, routines, timers.

struct RoutineState {
  uint64_t id = 0;
  Routine::Handle handle;
  ObjectId owner;
  uint64_t parent = 0;   // the routine that started this one by co_await, 0 when none
  int waitFrame = 0;     // frame in which the current wait began
  bool running = false;  // inside resume(): may not be destroyed now
  bool stopRequested = false;
  bool dead = false;
};

struct InvokeTimer {
  ObjectId owner;
  std::string name;
  std::function<void()> action;
  double due = 0.0;
  double rate = -1.0;  // < 0: once
  bool dead = false;
};

struct DelayedDestroy {
  ObjectId target;
  double due = 0.0;
};

struct SceneRecord {
  Scene scene;
};

struct World::Impl {
  // time
  double time = 0.0, unscaledTime = 0.0, realtime = 0.0, lastReal = 0.0;
  double deltaTime = 0.0, unscaledDeltaTime = 0.0, fixedTime = 0.0, fixedAccumulator = 0.0;
  float timeScale = 1.0f, fixedDeltaTime = 0.02f, maximumDeltaTime = 1.0f / 3.0f;
  int frameCount = 0;
  bool inFixedStep = false;
  bool started = false;

  // routines and timers
  std::vector<std::unique_ptr<RoutineState>> routines;
  std::unordered_map<uint64_t, RoutineState*> routineById;
  uint64_t lastRoutineId = 0;
  // Finished routines' states and lookup nodes, reused by the next ones started.
  std::vector<std::unique_ptr<RoutineState>> spareStates;
  std::vector<std::unordered_map<uint64_t, RoutineState*>::node_type> spareNodes;
  std::vector<InvokeTimer> invokes;
  std::vector<DelayedDestroy> delayedDestroys;
  std::vector<ObjectId> pendingDestroys;

  // scenes
  std::vector<SceneRecord> scenes;  // open scenes; handle 0 is the survivors' scene
  int activeScene = -1;
  int nextSceneHandle = 1;
  int pendingLoad = -1;  // build index requested by LoadScene
  std::vector<std::shared_ptr<AsyncOperation>> asyncLoads;

  std::vector<std::unique_ptr<GameObject>> assets;

  RoutineState* FindRoutine(uint64_t id) {
    auto it = routineById.find(id);
    return it == routineById.end() || it->second->dead ? nullptr : it->second;
  }

  uint64_t Start(Routine routine, ObjectId owner, uint64_t parent);
  void Resume(RoutineState& s);
  void Finish(RoutineState& s);
  void Stop(RoutineState& s);
  void StopOwnedBy(ObjectId owner);
  void RunPhase(bool endOfFrame, bool fixed);
  bool Ready(RoutineState& s, bool endOfFrame, bool fixed);
  void CompactRoutines();
  void RunInvokes();
};

namespace {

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

// ---------------------------------------------------------------------------------------------
// Routines

uint64_t World::Impl::Start(Routine routine, ObjectId owner, uint64_t parent) {
  std::unique_ptr<RoutineState> state;
  if (spareStates.empty()) {
    state = std::make_unique<RoutineState>();
  } else {
    state = std::move(spareStates.back());
    spareStates.pop_back();
    *state = RoutineState{};
  }
  state->id = ++lastRoutineId;
  state->handle = routine.Release();
  state->owner = owner;
  state->parent = parent;
  state->handle.promise().id = state->id;
  RoutineState& s = *state;
  if (spareNodes.empty()) {
    routineById[s.id] = state.get();
  } else {
    auto node = std::move(spareNodes.back());
    spareNodes.pop_back();
    node.key() = s.id;
    node.mapped() = state.get();
    routineById.insert(std::move(node));
  }
  routines.push_back(std::move(state));
  Resume(s);
  return s.dead ? 0 : s.id;
}

void World::Impl::Resume(RoutineState& s) {
  s.running = true;
  s.handle.promise().wait = WaitSpec{};
  s.handle.resume();
  s.running = false;
  s.waitFrame = frameCount;
  if (s.stopRequested) {
    s.handle.destroy();
    s.dead = true;
    return;
  }
  if (s.handle.done()) Finish(s);
}

void World::Impl::Finish(RoutineState& s) {
  std::exception_ptr error = s.handle.promise().error;
  s.handle.destroy();
  s.dead = true;
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) { Debug::LogException(e, Object::Find(s.owner)); }
  }
  // Whoever waits for this routine resumes now, in the same phase.
  const uint64_t id = s.id;
  for (size_t i = 0; i < routines.size(); ++i) {
    RoutineState& w = *routines[i];
    if (!w.dead && !w.running && w.handle.promise().wait.kind == WaitKind::Routine &&
        w.handle.promise().wait.routine == id)
      Resume(w);
  }
}

void World::Impl::Stop(RoutineState& s) {
  if (s.dead) return;
  // Nested routines it started go with it.
  for (auto& r : routines)
    if (!r->dead && r->parent == s.id) Stop(*r);
  if (s.running) {
    s.stopRequested = true;
    return;
  }
  s.handle.destroy();
  s.dead = true;
}

void World::Impl::StopOwnedBy(ObjectId owner) {
  for (size_t i = 0; i < routines.size(); ++i)
    if (!routines[i]->dead && routines[i]->owner == owner) Stop(*routines[i]);
}

bool World::Impl::Ready(RoutineState& s, bool endOfFrame, bool fixed) {
  const WaitSpec& w = s.handle.promise().wait;
  if (endOfFrame) return w.kind == WaitKind::EndOfFrame;
  if (fixed) return w.kind == WaitKind::FixedUpdate;
  if (s.waitFrame >= frameCount) return false;  // waits begun this frame end in a later one
  switch (w.kind) {
    case WaitKind::NextFrame: return true;
    case WaitKind::GameSeconds: return time >= w.until;
    case WaitKind::RealSeconds: return realtime >= w.until;
    case WaitKind::Until: return w.condition && w.condition();
    case WaitKind::While: return !w.condition || !w.condition();
    case WaitKind::Routine: return FindRoutine(w.routine) == nullptr;
    default: return false;
  }
}

void World::Impl::RunPhase(bool endOfFrame, bool fixed) {
  const size_t count = routines.size();  // routines started during the phase wait for the next one
  for (size_t i = 0; i < count; ++i) {
    RoutineState& s = *routines[i];
    if (s.dead || s.running) continue;
    bool ready = false;
    try {
      ready = Ready(s, endOfFrame, fixed);
    } catch (const std::exception& e) {
      Debug::LogException(e, Object::Find(s.owner));
      Stop(s);
      continue;
    }
    if (ready) Resume(s);
  }
}

void World::Impl::CompactRoutines() {
  if (std::none_of(routines.begin(), routines.end(), [](auto& r) { return r->dead; })) return;
  for (auto& r : routines) {
    if (!r->dead) continue;
    if (auto node = routineById.extract(r->id)) spareNodes.push_back(std::move(node));
    spareStates.push_back(std::move(r));
  }
  std::erase_if(routines, [](auto& r) { return !r; });
}

namespace {
// Free blocks of routine frames, by size class of 64 bytes, linked through their first bytes.
// Trivially destructible: frames freed during shutdown still find it.
struct FrameBlock {
  FrameBlock* next;
};
constexpr size_t kFrameGranule = 64, kFrameClasses = 16;  // frames up to 1 KiB are recycled
thread_local FrameBlock* freeFrames[kFrameClasses] = {};
size_t FrameClass(size_t size) { return (size + kFrameGranule - 1) / kFrameGranule - 1; }
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const size_t c = FrameClass(size);
  if (c >= kFrameClasses) return ::operator new(size);
  if (FrameBlock* block = freeFrames[c]) {
    freeFrames[c] = block->next;
    return block;
  }
  return ::operator new((c + 1) * kFrameGranule);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const size_t c = FrameClass(size);
  if (c >= kFrameClasses) {
    ::operator delete(frame);
    return;
  }
  auto* block = static_cast<FrameBlock*>(frame);
  block->next = freeFrames[c];
  freeFrames[c] = block;
}

void World::Impl::RunInvokes() {
  const size_t count = invokes.size();
  for (size_t i = 0; i < count; ++i) {
    if (invokes[i].dead || time < invokes[i].due) continue;
    Object* owner = Object::Find(invokes[i].owner);
    if (!owner) {
      invokes[i].dead = true;
      continue;
    }
    if (invokes[i].rate < 0)
      invokes[i].dead = true;
    else
      invokes[i].due += std::max(invokes[i].rate, 1e-4);
    std::function<void()> action = invokes[i].action;  // the vector may grow while it runs
    try {
      action();
    } catch (const std::exception& e) { Debug::LogException(e, owner); }
  }
  std::erase_if(invokes, [](const InvokeTimer& t) { return t.dead; });
}

bool Routine::Awaiter::await_suspend(Handle parent) {
  World::Impl& impl = World::Get().impl();
  RoutineState* p = impl.FindRoutine(parent.promise().id);
  uint64_t child = impl.Start(std::move(routine), p ? p->owner : ObjectId{}, parent.promise().id);
  if (child == 0) return false;  // finished in its first stretch: carry on without waiting
  parent.promise().wait = WaitSpec{WaitKind::Routine, 0.0, {}, child};
  return true;
}

bool Coroutine::running() const { return World::Get().impl().FindRoutine(id_) != nullptr; }

bool Coroutine::Awaiter::await_ready() const noexcept { return World::Get().impl().FindRoutine(id) == nullptr; }

bool Coroutine::Awaiter::await_suspend(Routine::Handle waiting) const {
  waiting.promise().wait = WaitSpec{WaitKind::Routine, 0.0, {}, id};
  return true;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
  h.promise().wait = WaitSpec{WaitKind::GameSeconds, Time::timeAsDouble() + double(seconds), {}, 0};
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
  h.promise().wait = WaitSpec{WaitKind::RealSeconds, Time::realtimeSinceStartupAsDouble() + double(seconds), {}, 0};
}

// ---------------------------------------------------------------------------------------------
// Behaviour

Coroutine Behaviour::StartCoroutine(Routine routine) {
  if (!routine.valid()) return {};
  if (!gameObject().activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the game object '" + name() + "' is inactive!", this);
    return {};
  }
  return Coroutine(World::Get().impl().Start(std::move(routine), id(), 0));
}

void Behaviour::StopCoroutine(Coroutine routine) {
  World::Impl& impl = World::Get().impl();
  if (RoutineState* s = impl.FindRoutine(routine.id()); s && s->owner == id()) impl.Stop(*s);
}

void Behaviour::StopAllCoroutines() { World::Get().impl().StopOwnedBy(id()); }

void Behaviour::Invoke(std::string_view method, float delay) { InvokeRepeating(method, delay, -1.0f); }

void Behaviour::Invoke(std::string_view name, float delay, std::function<void()> action) {
  InvokeRepeating(name, delay, -1.0f, std::move(action));
}

void Behaviour::InvokeRepeating(std::string_view method, float delay, float rate) {
  const ComponentType* type = Registry::Get().Find(typeid(*this));
  const MethodInfo* info = type ? type->FindMethod(method) : nullptr;
  if (!info) {
    Debug::LogError("Trying to Invoke method: " + std::string(typeName()) + "." + std::string(method) +
                        " couldn't be called. Register it as a bindable method.",
                    this);
    return;
  }
  ObjectId self = id();
  InvokeRepeating(method, delay, rate, [self, info] {
    if (auto* c = static_cast<Component*>(Object::Find(self))) info->call(*c, 0);
  });
}

void Behaviour::InvokeRepeating(std::string_view name, float delay, float rate, std::function<void()> action) {
  World::Impl& impl = World::Get().impl();
  impl.invokes.push_back(InvokeTimer{id(), std::string(name), std::move(action), impl.time + std::max(0.0f, delay),
                                     rate < 0 ? -1.0 : double(rate)});
}

void Behaviour::CancelInvoke() {
  for (auto& t : World::Get().impl().invokes)
    if (t.owner == id()) t.dead = true;
}

void Behaviour::CancelInvoke(std::string_view name) {
  for (auto& t : World::Get().impl().invokes)
    if (t.owner == id() && t.name == name) t.dead = true;
}

bool Behaviour::IsInvoking(std::string_view name) const {
  for (auto& t : World::Get().impl().invokes)
    if (!t.dead && t.owner == id() && t.name == name) return true;
  return false;
}

bool Behaviour::IsInvoking() const {
  for (auto& t : World::Get().impl().invokes)
    if (!t.dead && t.owner == id()) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Time

float Time::time() { return float(timeAsDouble()); }
double Time::timeAsDouble() {
  auto& i = World::Get().impl();
  return i.inFixedStep ? i.fixedTime : i.time;
}
float Time::deltaTime() {
  auto& i = World::Get().impl();
  return i.inFixedStep ? i.fixedDeltaTime : float(i.deltaTime);
}
float Time::unscaledTime() { return float(World::Get().impl().unscaledTime); }
float Time::unscaledDeltaTime() { return float(World::Get().impl().unscaledDeltaTime); }
float Time::realtimeSinceStartup() { return float(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() { return World::Get().clock().Now(); }
float Time::timeScale() { return World::Get().impl().timeScale; }
void Time::set_timeScale(float scale) {
  World::Get().impl().timeScale = std::isfinite(scale) ? std::max(0.0f, scale) : 1.0f;
}
float Time::fixedDeltaTime() { return World::Get().impl().fixedDeltaTime; }
void Time::set_fixedDeltaTime(float step) {
  if (step > 0.0001f && std::isfinite(step)) World::Get().impl().fixedDeltaTime = step;
}
float Time::fixedTime() { return float(World::Get().impl().fixedTime); }
int Time::frameCount() { return World::Get().impl().frameCount; }
float Time::maximumDeltaTime() { return World::Get().impl().maximumDeltaTime; }

// ---------------------------------------------------------------------------------------------
// World: construction and reset

World::World() : impl_(std::make_unique<Impl>()), clock_(std::make_unique<VirtualClock>()) {
  impl_->scenes.push_back(SceneRecord{Scene{0, -1, "DontDestroyOnLoad", ""}});
}

World::~World() {
  // Destroy without callbacks: the process or the test is ending.
  for (auto& r : impl_->routines)
    if (!r->dead && !r->running) r->handle.destroy();
  impl_->routines.clear();
  components_.clear();
  // Children are owned by the same list; release in reverse creation order.
  while (!owned_.empty()) owned_.pop_back();
  impl_->assets.clear();
}

World& World::Get() {
  World*& w = Instance();
  if (!w) w = new World();
  return *w;
}

void World::Reset(std::unique_ptr<Clock> clock) {
  World*& w = Instance();
  std::vector<std::function<void()>> hooks, before, after;
  SceneLoader loader;
  std::vector<std::string> build;
  if (w) {
    hooks = w->onReset;
    before = w->beforeFrame;
    after = w->afterUpdate;
    loader = w->sceneLoader_;
    build = w->buildList_;
    delete w;
  }
  w = new World();
  if (clock) w->clock_ = std::move(clock);
  w->onReset = hooks;
  w->beforeFrame = std::move(before);
  w->afterUpdate = std::move(after);
  w->sceneLoader_ = std::move(loader);
  w->buildList_ = std::move(build);
  MainThreadQueue::Clear();
  for (auto& hook : hooks) hook();
}

// ---------------------------------------------------------------------------------------------
// Objects and lifecycle

bool World::Findable(const Component& c, bool includeInactive) {
  if (c.destroying_ || c.gameObject_->destroying_) return false;
  return includeInactive || (c.gameObject_->activeInHierarchy_ && c.enabled_);
}

GameObject& World::CreateGameObject(std::string name, Transform* parent) {
  auto object = std::make_unique<GameObject>(std::move(name));
  GameObject& go = *object;
  owned_.push_back(std::move(object));
  go.inWorld_ = true;
  go.scene_ = impl_->activeScene >= 0 ? impl_->activeScene : 0;
  if (impl_->activeScene < 0) go.scene_ = CreateScene("Untitled").handle;
  if (parent) go.transform_.SetParent(parent, false);
  go.RefreshActiveInHierarchy();
  return go;
}

GameObject& World::CreateAsset(std::string name) {
  auto object = std::make_unique<GameObject>(std::move(name));
  object->asset_ = true;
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
  if (root.transform_.parent_) std::erase(root.transform_.parent_->children_, &root.transform_);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it)
    std::erase_if(impl_->assets, [&](auto& a) { return a.get() == *it; });
}

std::vector<GameObject*> World::objects() const {
  std::vector<GameObject*> out;
  for (auto& o : owned_)
    if (o && o->inWorld_ && !o->destroying_) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> World::rootObjects(int sceneHandle) const {
  std::vector<GameObject*> out;
  for (auto& o : owned_)
    if (o && o->inWorld_ && !o->destroying_ && !o->transform_.parent() && o->scene_ == sceneHandle)
      out.push_back(o.get());
  return out;
}

void World::Register(Component& component) { components_.push_back(&component); }

void World::Unregister(Component& component) {
  auto it = std::find(components_.begin(), components_.end(), &component);
  if (it != components_.end()) *it = nullptr;
}

// Brings a component's enable state in line with its object: Awake once, then OnEnable or OnDisable.
void World::OnAttached(Component& c) {
  GameObject& go = *c.gameObject_;
  if (!go.activeInHierarchy_ || c.destroying_) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    CallGuarded(&c, [&] { c.Awake(); });
  }
  if (!go.activeInHierarchy_ || c.destroying_) return;  // Awake may have switched it off
  if (c.enabled_ && !c.enableCalled_) {
    c.enableCalled_ = true;
    CallGuarded(&c, [&] { c.OnEnable(); });
  } else if (!c.enabled_ && c.enableCalled_) {
    c.enableCalled_ = false;
    CallGuarded(&c, [&] { c.OnDisable(); });
  }
}

void World::Activate(GameObject& go) {
  go.activeInHierarchy_ = true;
  for (size_t i = 0; i < go.components_.size() && go.activeInHierarchy_; ++i) OnAttached(*go.components_[i]);
  for (size_t i = 0; i < go.transform_.children_.size() && go.activeInHierarchy_; ++i)
    go.transform_.children_[i]->owner_->RefreshActiveInHierarchy();
}

void World::Deactivate(GameObject& go) {
  go.activeInHierarchy_ = false;
  for (size_t i = 0; i < go.components_.size(); ++i) {
    Component& c = *go.components_[i];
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
  for (GameObject* go : tree) {
    if (go->asset_) {
      auto it = std::find_if(impl_->assets.begin(), impl_->assets.end(), [&](auto& a) { return a.get() == go; });
      if (it != impl_->assets.end()) {
        owned_.push_back(std::move(*it));
        impl_->assets.erase(it);
      }
      go->asset_ = false;
    }
    go->inWorld_ = true;
    go->scene_ = sceneHandle;
    for (auto& c : go->components_) Register(*c);
  }
  root.RefreshActiveInHierarchy();
}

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
  c.destroying_ = true;
  if (c.awoken_) CallGuarded(&c, [&] { c.OnDestroy(); });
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
  for (GameObject* o : tree) o->destroying_ = true;
  for (GameObject* o : tree)
    if (o->activeInHierarchy_) Deactivate(*o);
  for (GameObject* o : tree) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      impl_->StopOwnedBy(c.id());
      c.destroying_ = true;
      if (c.awoken_) CallGuarded(&c, [&] { c.OnDestroy(); });
      Unregister(c);
    }
  }
  if (go.transform_.parent_) std::erase(go.transform_.parent_->children_, &go.transform_);
  go.transform_.parent_ = nullptr;
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    GameObject* o = *it;
    o->transform_.children_.clear();
    auto owned = std::find_if(owned_.begin(), owned_.end(), [&](auto& p) { return p.get() == o; });
    if (owned != owned_.end()) owned->reset();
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

void World::Compact() {
  std::erase(components_, nullptr);
  std::erase(owned_, nullptr);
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
    const ComponentType* type = Registry::Get().Find(typeid(*c));
    if (!type) {
      Debug::LogError("Instantiate skipped component " + TypeDisplayName(typeid(*c)) + " on '" + original.name() +
                      "': only registered components can be cloned.");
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
  copy.transform_.set_position(position);
  copy.transform_.set_rotation(rotation);
  int scene = parent ? parent->owner_->scene_ : (impl_->activeScene >= 0 ? impl_->activeScene : 0);
  Adopt(copy, scene);
  return copy;
}

// ---------------------------------------------------------------------------------------------
// Scenes

void World::SetBuildList(std::vector<std::string> scenePaths) { buildList_ = std::move(scenePaths); }

namespace {
std::string SceneNameFromPath(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = file.find_last_of('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}
}  // namespace

int World::BuildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < buildList_.size(); ++i)
    if (SceneNameFromPath(buildList_[i]) == name || buildList_[i] == name) return int(i);
  return -1;
}

void World::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= int(buildList_.size())) {
    Debug::LogError("Scene with build index " + std::to_string(buildIndex) +
                    " couldn't be loaded because it is not in the build list (" + std::to_string(buildList_.size()) +
                    " scenes).");
    return;
  }
  impl_->pendingLoad = buildIndex;
}

void World::LoadScene(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) {
    Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build list.");
    return;
  }
  LoadScene(index);
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  auto op = std::make_shared<AsyncOperation>();
  if (mode != LoadSceneMode::Single)
    Debug::LogWarning("Additive scene loading is not supported; loading in single mode.");
  if (buildIndex < 0 || buildIndex >= int(buildList_.size())) {
    Debug::LogError("Scene with build index " + std::to_string(buildIndex) +
                    " couldn't be loaded because it is not in the build list (" + std::to_string(buildList_.size()) +
                    " scenes).");
    op->done_ = true;
    op->progress_ = 1.0f;
    return op;
  }
  op->buildIndex_ = buildIndex;
  impl_->asyncLoads.push_back(op);
  return op;
}

Scene World::activeScene() const {
  for (auto& s : impl_->scenes)
    if (s.scene.handle == impl_->activeScene) return s.scene;
  return Scene{};
}

Scene World::CreateScene(std::string name) {
  Scene scene{impl_->nextSceneHandle++, -1, std::move(name), ""};
  impl_->scenes.push_back(SceneRecord{scene});
  if (impl_->activeScene < 0) impl_->activeScene = scene.handle;
  return scene;
}

Scene World::OpenScene(int buildIndex, LoadSceneMode) {
  // Single mode: everything but the survivors goes.
  for (GameObject* root : [&] {
         std::vector<GameObject*> roots;
         for (auto& o : owned_)
           if (o && o->inWorld_ && !o->destroying_ && !o->transform_.parent() && o->scene_ != 0)
             roots.push_back(o.get());
         return roots;
       }())
    DestroyNow(*root);
  std::erase_if(impl_->scenes, [](const SceneRecord& s) { return s.scene.handle != 0; });
  const std::string& path = buildList_.at(size_t(buildIndex));
  Scene scene{impl_->nextSceneHandle++, buildIndex, SceneNameFromPath(path), path};
  impl_->scenes.push_back(SceneRecord{scene});
  impl_->activeScene = scene.handle;
  if (!sceneLoader_) {
    Debug::LogError("No scene loader is installed; scene '" + path + "' stays empty.");
  } else {
    try {
      sceneLoader_(path, scene.handle);
    } catch (const std::exception& e) {
      Debug::LogError(std::string("Scene '") + path + "' failed to load: " + e.what());
    }
  }
  Compact();
  return scene;
}

void World::SwitchScenes() {
  // A plain LoadScene of the previous frame wins over background loads.
  if (impl_->pendingLoad >= 0) {
    int index = impl_->pendingLoad;
    impl_->pendingLoad = -1;
    OpenScene(index);
    return;
  }
  for (size_t i = 0; i < impl_->asyncLoads.size(); ++i) {
    auto op = impl_->asyncLoads[i];
    if (op->progress_ < 0.9f) {
      op->progress_ = 0.9f;  // the file is read; activation is what remains
      continue;
    }
    if (!op->allowSceneActivation) continue;
    impl_->asyncLoads.erase(impl_->asyncLoads.begin() + long(i));
    OpenScene(op->buildIndex_);
    op->progress_ = 1.0f;
    op->done_ = true;
    return;
  }
}

// ---------------------------------------------------------------------------------------------
// The frame

template <typename Fn>
void World::ForEachLive(Fn&& fn) {
  const size_t count = components_.size();  // components added now act from the next frame
  for (size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->enabled_ && !c->destroying_ && c->gameObject_->activeInHierarchy_)
      CallGuarded(c, [&] { fn(*c); });
  }
}

void World::RunStarts() {
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c && !c->started_ && c->awoken_ && c->enabled_ && !c->destroying_ && c->gameObject_->activeInHierarchy_) {
      c->started_ = true;
      CallGuarded(c, [&] { c->Start(); });
    }
  }
}

void World::RunFixedSteps() {
  Impl& i = *impl_;
  i.fixedAccumulator += i.deltaTime;
  // Bounded by maximumDeltaTime / fixedDeltaTime steps per frame.
  int steps = 0;
  const int maxSteps = int(std::ceil(i.maximumDeltaTime / i.fixedDeltaTime)) + 1;
  while (i.fixedAccumulator >= double(i.fixedDeltaTime) - 1e-9 && steps < maxSteps) {
    i.fixedAccumulator -= i.fixedDeltaTime;
    i.fixedTime += i.fixedDeltaTime;
    i.inFixedStep = true;
    ForEachLive([](Component& c) { c.FixedUpdate(); });
    if (physicsStep) physicsStep();
    i.RunPhase(false, true);
    i.inFixedStep = false;
    ++steps;
  }
  if (steps == maxSteps) i.fixedAccumulator = 0.0;
}

void World::Frame() {
  Impl& i = *impl_;
  clock_->BeginFrame();
  const double now = clock_->Now();
  double real = i.started ? now - i.lastReal : (virtualClock() ? virtualClock()->step() : 1.0 / 60.0);
  i.started = true;
  i.lastReal = now;
  i.realtime = now;
  i.unscaledDeltaTime = std::clamp(real, 0.0, double(i.maximumDeltaTime));
  i.deltaTime = i.unscaledDeltaTime * i.timeScale;
  i.unscaledTime += i.unscaledDeltaTime;
  i.time += i.deltaTime;
  ++i.frameCount;
  for (size_t h = 0; h < beforeFrame.size(); ++h) beforeFrame[h]();

  SwitchScenes();                                 // 1
  RunStarts();                                    // 2
  RunFixedSteps();                                // 3
  ForEachLive([](Component& c) { c.Update(); });  // 4
  MainThreadQueue::Drain();
  i.RunPhase(false, false);
  i.RunInvokes();
  for (auto& d : i.delayedDestroys)
    if (i.time >= d.due) {
      i.pendingDestroys.push_back(d.target);
      d.due = INFINITY;
    }
  std::erase_if(i.delayedDestroys, [](const DelayedDestroy& d) { return std::isinf(d.due); });
  for (size_t h = 0; h < afterUpdate.size(); ++h) afterUpdate[h]();
  ForEachLive([](Component& c) { c.LateUpdate(); });  // 5
  if (render) render();                               // 6
  i.RunPhase(true, false);                            // 7
  FlushDestroys();                                    // 8
  Compact();
}

void World::RunFrames(int frames) {
  for (int f = 0; f < frames && !quitRequested_; ++f) Frame();
}

void World::RunSeconds(double gameSeconds) {
  const double end = impl_->time + gameSeconds;
  // Guard against a time scale of 0 holding game time still forever.
  const double step = virtualClock() ? virtualClock()->step() : 1.0 / 60.0;
  const long limit = long(gameSeconds / step * 4.0) + 8;
  for (long f = 0; f < limit && impl_->time + 1e-9 < end && !quitRequested_; ++f) Frame();
}

// ---------------------------------------------------------------------------------------------
// Application notifications

void World::RaisePause(bool paused) {
  ForEachLive([&](Component& c) { c.OnApplicationPause(paused); });
  if (paused) PlayerPrefs::Save();
}

void World::RaiseFocus(bool focused) {
  ForEachLive([&](Component& c) { c.OnApplicationFocus(focused); });
}

void World::RaiseQuit() {
  ForEachLive([](Component& c) { c.OnApplicationQuit(); });
  PlayerPrefs::Save();
}

}  // namespace engine
