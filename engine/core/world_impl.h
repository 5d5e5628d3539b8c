// The world's private state: time, scenes, routines and timers. Only the world's own files and the
// classes it befriends (Behaviour, Time) include this.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace engine {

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
  bool held = false;      // a menu holds game time, whatever the time scale
  double heldTime = 0.0;  // real seconds spent held
  int frameCount = 0;
  bool inFixedStep = false;
  bool started = false;

  // routines and timers
  // In order of starting, so in order of id: a routine is found by binary search.
  std::vector<std::unique_ptr<RoutineState>> routines;
  uint64_t lastRoutineId = 0;
  // Finished routines' states, reused by the next ones started.
  std::vector<std::unique_ptr<RoutineState>> spareStates;
  std::vector<InvokeTimer> invokes;
  std::vector<DelayedDestroy> delayedDestroys;
  std::vector<ObjectId> pendingDestroys;

  // scenes
  std::vector<SceneRecord> scenes;  // open scenes; handle 0 is the survivors' scene
  int activeScene = -1;
  int nextSceneHandle = 1;
  int pendingLoad = -1;  // build index requested by LoadScene
  std::vector<std::shared_ptr<AsyncOperation>> asyncLoads;

  // Prefab templates and objects built but not yet in a scene, in no order: each knows its slot.
  std::vector<std::unique_ptr<GameObject>> assets;

  // Takes an asset out of the list in constant time: the last one moves into its slot.
  std::unique_ptr<GameObject> TakeAsset(GameObject& go) {
    if (go.slot_ >= assets.size() || assets[go.slot_].get() != &go)
      throw std::logic_error("the world lost track of the asset '" + go.name() + "'");
    std::unique_ptr<GameObject> taken = std::move(assets[go.slot_]);
    if (go.slot_ + 1 != assets.size()) {
      assets[go.slot_] = std::move(assets.back());
      assets[go.slot_]->slot_ = go.slot_;
    }
    assets.pop_back();
    return taken;
  }

  RoutineState* FindRoutine(uint64_t id) {
    auto it =
        std::lower_bound(routines.begin(), routines.end(), id, [](const auto& r, uint64_t v) { return r->id < v; });
    return it == routines.end() || (*it)->id != id || (*it)->dead ? nullptr : it->get();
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

}  // namespace engine
