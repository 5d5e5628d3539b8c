// The frame, in the order of docs/architecture.md, and the application notifications.
#include "engine/core/world.h"
#include "engine/core/world_impl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/autosave.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"

namespace engine {

// Drives the world one frame at a time: the clock reading becomes a variable delta and a count of
// fixed steps, then scene switch, starts, updates, routines, drawing and destruction follow in a
// set order. Component calls share one walk over a registration list. It goes by index up to a
// count taken beforehand, because a callback may add entries or empty them while the walk is under
// way. The multi-frame runners repeat the frame, and the application notifications reuse the walk.
template <typename Fn>
void World::ForEachLive(int list, Fn&& fn) {
  std::vector<Component*>& live = lists_[list];
  const size_t count = live.size();  // components added now act from the next frame
  for (size_t i = 0; i < count; ++i) {
    Component* c = live[i];
    // Tested for each entry just before its call, since an earlier callback in this pass may have
    // disabled, destroyed or deactivated it.
    if (!c || !c->started_ || !c->enabled_ || c->destroying_ || !c->gameObject_->activeInHierarchy_) continue;
    CallGuarded(c, [&] { fn(*c); });
    // Gone (the call destroyed it) or found not to override this phase.
    if (live[i] == c && (c->skips_ & (1u << list))) Unlist(*c, list);
  }
}

void World::RunStarts() {
  // In registration order, as a scan of every component would find them.
  std::vector<Component*>& pending = lists_[Component::kStartList];
  std::erase(pending, nullptr);
  std::sort(pending.begin(), pending.end(),
            [](const Component* a, const Component* b) { return a->order_ < b->order_; });
  // Sorting moved the entries, so each component must learn its new slot before Unlist is used on
  // it below.
  for (size_t i = 0; i < pending.size(); ++i) pending[i]->slots_[Component::kStartList] = uint32_t(i);
  holes_[Component::kStartList] = false;
  const size_t count = pending.size();  // enabled by a Start: they start next frame
  for (size_t i = 0; i < count; ++i) {
    Component* c = pending[i];
    if (!c) continue;
    Unlist(*c, Component::kStartList);
    // One disabled again since leaves the list; its next OnEnable brings it back.
    if (c->started_ || !c->awoken_ || !c->enabled_ || c->destroying_ || !c->gameObject_->activeInHierarchy_) continue;
    // Set before the call, so a Start that fails is not run again next frame.
    c->started_ = true;
    CallGuarded(c, [&] { c->Start(); });
  }
}

// Each step advances fixed time first, then runs FixedUpdate, physics and the routines waiting for
// a fixed update, so those routines see the result of the physics step. With zero steps nothing
// here runs.
void World::RunFixedSteps(int steps) {
  Impl& i = *impl_;
  for (int step = 0; step < steps; ++step) {
    i.fixedTime += i.fixedDeltaTime;
    i.inFixedStep = true;
    ForEachLive(Component::kFixedList, [](Component& c) { c.FixedUpdate(); });
    if (physicsStep_) physicsStep_();
    i.RunPhase(false, true);
    i.inFixedStep = false;
  }
}

void World::Frame() {
  Impl& i = *impl_;
  clock_->BeginFrame();
  const double now = clock_->Now();
  // The first frame has no earlier reading to subtract, so it takes one nominal step: the virtual
  // clock's own, or 1/60 s.
  double real = i.started ? now - i.lastReal : (virtualClock() ? virtualClock()->step() : 1.0 / 60.0);
  i.started = true;
  i.lastReal = now;
  i.realtime = now;
  // A held world passes a time scale of 0 here and leaves the stored scale untouched, ready for
  // when the hold ends.
  const FrameTiming timing =
      AdvanceFrameClock(real, i.fixedAccumulator, i.held ? 0.0f : i.timeScale, i.fixedDeltaTime, i.maximumDeltaTime);
  i.unscaledDeltaTime = timing.unscaledDelta;
  i.deltaTime = timing.delta;
  i.fixedAccumulator = timing.accumulator;
  i.unscaledTime += i.unscaledDeltaTime;
  if (i.held) i.heldTime += i.unscaledDeltaTime;
  i.time += i.deltaTime;
  ++i.frameCount;
  RunBeforeFrameHooks();

  const bool sceneOpened = SwitchScenes();                                // 1
  RunStarts();                                                            // 2
  RunFixedSteps(timing.fixedSteps);                                       // 3
  ForEachLive(Component::kUpdateList, [](Component& c) { c.Update(); });  // 4
  MainThreadQueue::Drain();
  i.RunPhase(false, false);
  i.RunInvokes();
  // Due targets only join the pending list here and go in FlushDestroys, so they still get this
  // frame's LateUpdate. The infinite due time marks the entry for the erase below.
  for (auto& d : i.delayedDestroys)
    if (i.time >= d.due) {
      i.pendingDestroys.push_back(d.target);
      d.due = INFINITY;
    }
  std::erase_if(i.delayedDestroys, [](const DelayedDestroy& d) { return std::isinf(d.due); });
  RunAfterUpdateHooks();
  ForEachLive(Component::kLateList, [](Component& c) { c.LateUpdate(); });  // 5
  if (render_) render_();                                                   // 6
  i.RunPhase(true, false);                                                  // 7
  FlushDestroys();                                                          // 8
  Compact();
  Autosave::EndOfFrame(i.realtime, sceneOpened);
  if (resumeAfterFrame_) {
    // Cleared before the call so that the resume is raised once.
    resumeAfterFrame_ = false;
    RaisePause(false);
  }
}

void World::RunFrames(int frames) {
  for (int f = 0; f < frames && !quitRequested_; ++f) Frame();
}

void World::RunSeconds(double gameSeconds) {
  const double end = impl_->time + gameSeconds;
  // Guard against a time scale of 0 holding game time still forever.
  const double step = virtualClock() ? virtualClock()->step() : 1.0 / 60.0;
  // Allows four times the frames needed at normal speed, plus eight: 1 s at 1/60 s a step gives 60
  // * 4 + 8 = 248. A time scale so low that it needs more frames returns before the target.
  const long limit = long(gameSeconds / step * 4.0) + 8;
  for (long f = 0; f < limit && impl_->time + 1e-9 < end && !quitRequested_; ++f) Frame();
}

// Application notifications

void World::RaisePause(bool paused) {
  ForEachLive(Component::kAllList, [&](Component& c) { c.OnApplicationPause(paused); });
  // Saved after the callbacks, so preferences they write while pausing are included.
  if (paused) PlayerPrefs::Save();
}

void World::RaiseFocus(bool focused) {
  ForEachLive(Component::kAllList, [&](Component& c) { c.OnApplicationFocus(focused); });
}

void World::RaiseQuit() {
  ForEachLive(Component::kAllList, [](Component& c) { c.OnApplicationQuit(); });
  PlayerPrefs::Save();
}

}  // namespace engine
