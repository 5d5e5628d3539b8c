// The world: every loaded object, the frame loop, scenes and the application's life.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/time.h"

namespace engine {

struct Scene {
  int handle = -1;
  int buildIndex = -1;
  std::string name;
  std::string path;
  bool IsValid() const { return handle >= 0; }
  friend bool operator==(const Scene& a, const Scene& b) { return a.handle == b.handle; }
};

// A background scene load. Progress stops at 0.9 while activation is not allowed.
class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;

 private:
  friend class World;
  float progress_ = 0.0f;
  bool done_ = false;
  int buildIndex_ = -1;
  int framesLoading_ = 0;
};

enum class LoadSceneMode { Single, Additive };

class World {
 public:
  // The one world. Tests call Reset() in their fixture for a fresh one.
  static World& Get();
  // Destroys every object, routine and timer and starts over with the given clock
  // (a virtual clock when none is given).
  static void Reset(std::unique_ptr<Clock> clock = nullptr);

  // Runs one frame in the order of docs/architecture.md.
  void Frame();
  void RunFrames(int frames);
  void RunSeconds(double gameSeconds);  // frames until game time has advanced this far

  Clock& clock() { return *clock_; }
  VirtualClock* virtualClock() { return dynamic_cast<VirtualClock*>(clock_.get()); }

  // Objects.
  GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);
  std::vector<GameObject*> objects() const;  // every object in the world, children included
  // The same into `out`, cleared first; its capacity is kept, so code that walks the world every
  // frame (drawing) does not allocate.
  void CollectObjects(std::vector<GameObject*>& out) const;
  std::vector<GameObject*> rootObjects(int sceneHandle) const;
  void Destroy(GameObject& object, float delay = 0.0f);
  void Destroy(Component& component, float delay = 0.0f);
  void DestroyImmediate(GameObject& object);
  void DestroyImmediate(Component& component);
  void DontDestroyOnLoad(GameObject& object);
  GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject& Instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation,
                          Transform* parent = nullptr);
  // Prefab templates: kept out of every scene and never updated.
  GameObject& CreateAsset(std::string name);
  // Frees a template tree that never entered the world (a failed load).
  void DiscardAsset(GameObject& root);
  // Moves a finished object tree (asset or detached) into the world and runs its creation calls.
  void Adopt(GameObject& root, int sceneHandle);

  template <typename T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Component* c : lists_[Component::kAllList])
      if (auto* t = dynamic_cast<T*>(c); t && Findable(*c, includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : lists_[Component::kAllList])
      if (auto* t = dynamic_cast<T*>(c); t && Findable(*c, includeInactive)) out.push_back(t);
    return out;
  }
  // Calls `f` with each findable component of type T, in creation order, without a list.
  template <typename T, typename F>
  void ForEachObjectOfType(F&& f, bool includeInactive = false) const {
    for (Component* c : lists_[Component::kAllList])
      if (auto* t = dynamic_cast<T*>(c); t && Findable(*c, includeInactive)) f(*t);
  }
  GameObject* FindGameObject(std::string_view nameOrPath) const;  // active objects only
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;

  // Scenes.
  void SetBuildList(std::vector<std::string> scenePaths);  // paths relative to the content root
  const std::vector<std::string>& buildList() const { return buildList_; }
  // The build index of a scene path, appended to the list when it is not in it (scenes kept out of
  // the shipping list, opened by path for development).
  int AddToBuildList(const std::string& scenePath);
  void LoadScene(int buildIndex);
  void LoadScene(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  Scene activeScene() const;
  // The active scene's handle alone (new at every load, a reload of the same scene included),
  // without copying its name and path: for code that checks every frame.
  int activeSceneHandle() const;
  int BuildIndexOf(std::string_view name) const;
  // Opens a scene now (used by the runner for the first scene and by tests).
  Scene OpenScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  // How a scene file becomes objects; the content loader installs itself here.
  using SceneLoader = std::function<void(const std::string& path, int sceneHandle)>;
  void SetSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }
  // A scene made by code, for tests and tools.
  Scene CreateScene(std::string name);
  // Why the scene opened last failed to load ("Scene 'scenes/x.json' failed to load: ..."); empty
  // when it loaded or once cleared. The failed scene stays open and empty, and a background
  // load of it never reports done, so nothing goes on as though it had loaded. The runner decides
  // what follows: a headless run stops, the window shows the reason and goes back.
  const std::string& sceneLoadError() const { return sceneLoadError_; }
  void ClearSceneLoadError() { sceneLoadError_.clear(); }
  // The build index of the last scene that loaded cleanly; -1 before any.
  int lastGoodScene() const { return lastGoodScene_; }

  // Hooks for engine systems and the runner. They belong to the process, not to one world, so a
  // registration outlives Reset; the connection removes it (Release() keeps it for good).
  [[nodiscard]] static ScopedConnection OnReset(std::function<void()> hook);  // after every Reset
  // At the start of every frame, once time has advanced (input, scripted steps).
  [[nodiscard]] static ScopedConnection OnBeforeFrame(std::function<void()> hook);
  // After Update, routines and timers; before LateUpdate (tweens).
  [[nodiscard]] static ScopedConnection OnAfterUpdate(std::function<void()> hook);
  // One of each per world: the physics step after every round of FixedUpdate, and the desktop
  // player's drawing. Null removes it.
  void SetPhysicsStep(std::function<void()> step) { physicsStep_ = std::move(step); }
  void SetRenderer(std::function<void()> render) { render_ = std::move(render); }

  // Application life, raised by the runner.
  void RaisePause(bool paused);
  void RaiseFocus(bool focused);
  void RaiseQuit();
  // A phone reports its activity resumed at launch too: once asked, the world raises
  // OnApplicationPause(false) at the end of the next frame, after that frame's Awake and Start
  // calls, so a cold start resumes after start-up as a return from the background does.
  void RaiseResumeAfterNextFrame() { resumeAfterFrame_ = true; }
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  ~World();

 private:
  struct Impl;  // world_impl.h: time, scenes, routines and timers
  World();
  Impl& impl() { return *impl_; }
  friend class GameObject;
  friend class Component;
  friend class Behaviour;
  friend class Time;
  friend class Routine;
  friend class Coroutine;
  static bool Findable(const Component& c, bool includeInactive);

  void Register(Component& component);
  void Unregister(Component& component);
  void OnAttached(Component& component);
  void Activate(GameObject& object);    // object became active in the hierarchy
  void Deactivate(GameObject& object);  // object stopped being active in the hierarchy
  void DestroyNow(GameObject& object);
  void DestroyNow(Component& component);
  bool SwitchScenes();  // true when a scene opened
  void RunStarts();
  void RunFixedSteps(int steps);
  static void RunBeforeFrameHooks();
  static void RunAfterUpdateHooks();
  // Calls fn for every live component of the list, in registration order.
  template <typename Fn>
  void ForEachLive(int list, Fn&& fn);
  void Enlist(Component& c, int list);
  void Unlist(Component& c, int list);
  void FlushDestroys();
  void Compact();

  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Clock> clock_;
  std::vector<std::unique_ptr<GameObject>> owned_;  // every object, root or child
  bool ownedHoles_ = false;                         // owned_ holds nulls to compact
  // Component::List: world components in registration order, null when gone.
  std::vector<Component*> lists_[Component::kListCount];
  bool holes_[Component::kListCount] = {};  // a list holds nulls to compact
  uint64_t registered_ = 0;
  std::vector<std::string> buildList_;
  SceneLoader sceneLoader_;
  std::function<void()> physicsStep_;
  std::function<void()> render_;
  bool quitRequested_ = false;
  bool resumeAfterFrame_ = false;
  std::string sceneLoadError_;
  int lastGoodScene_ = -1;
};

// Puts process-wide state back at every world reset, for the life of the process, the way an
// engine reloads its scripting domain. Returns true so that it can initialise a static:
//   static const bool kReset = ResetWithWorld([] { counter = 0; });
inline bool ResetWithWorld(std::function<void()> reset) {
  World::OnReset(std::move(reset)).Release();
  return true;
}

// The engine's usual free functions.
inline GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr) {
  return World::Get().Instantiate(original, parent);
}
inline GameObject& Instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation,
                               Transform* parent = nullptr) {
  return World::Get().Instantiate(original, position, rotation, parent);
}
template <typename T>
requires std::is_base_of_v<Component, T> T& Instantiate(const T& original, glm::vec3 position, glm::quat rotation,
                                                        Transform* parent = nullptr) {
  GameObject& clone = World::Get().Instantiate(original.gameObject(), position, rotation, parent);
  return *clone.GetComponent<T>();
}
inline void Destroy(GameObject& object, float delay = 0.0f) { World::Get().Destroy(object, delay); }
inline void Destroy(Component& component, float delay = 0.0f) { World::Get().Destroy(component, delay); }
inline void DestroyImmediate(GameObject& object) { World::Get().DestroyImmediate(object); }
inline void DontDestroyOnLoad(GameObject& object) { World::Get().DontDestroyOnLoad(object); }
template <typename T>
T* FindObjectOfType(bool includeInactive = false) {
  return World::Get().FindObjectOfType<T>(includeInactive);
}
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return World::Get().FindObjectsOfType<T>(includeInactive);
}

class SceneManager {
 public:
  static void LoadScene(int buildIndex) { World::Get().LoadScene(buildIndex); }
  static void LoadScene(std::string_view name) { World::Get().LoadScene(name); }
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single) {
    return World::Get().LoadSceneAsync(buildIndex, mode);
  }
  static Scene GetActiveScene() { return World::Get().activeScene(); }
  static int sceneCountInBuildSettings() { return int(World::Get().buildList().size()); }
};

class Application {
 public:
  static void Quit() { World::Get().Quit(); }
  // Where saves and preferences go; set by the runner (--data-dir) or the test fixture.
  static const std::string& persistentDataPath();
  static void set_persistentDataPath(std::string path);
  static int targetFrameRate;
  static std::string version;
  static std::string identifier;
};

class Screen {
 public:
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
  static int sleepTimeout;
  static int width;
  static int height;
};

}  // namespace engine
