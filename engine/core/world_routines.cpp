// Routines: coroutines started by behaviours, resumed in their frame phases; and the behaviour
// calls that start, stop and time them (Invoke, InvokeRepeating).
#include "engine/core/world.h"
#include "engine/core/world_impl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"

namespace engine {

// Runs coroutines and named timers for behaviours. Starting a routine executes it at once up to
// its first suspension; there an awaiter leaves a wait in its promise, which later frame phases
// test to decide when to resume it. Routines and timers name their owner by id, and finished or
// cancelled ones are only marked dead, so the lists can be walked by index while callbacks add to
// them. Routine frames come from per-thread free lists, which keeps repeated starts away from the
// general allocator.
uint64_t World::Impl::Start(Routine routine, ObjectId owner, uint64_t parent) {
  std::unique_ptr<RoutineState> state;
  if (spareStates.empty()) {
    state = std::make_unique<RoutineState>();
  } else {
    state = std::move(spareStates.back());
    spareStates.pop_back();
    *state = RoutineState{};
  }
  // Ids only grow and new states go to the back, which keeps the list sorted for the binary search
  // in FindRoutine.
  state->id = ++lastRoutineId;
  state->handle = routine.Release();
  state->owner = owner;
  state->parent = parent;
  state->handle.promise().id = state->id;
  // Refers to the state on the heap, so it stays valid when the routine starts others and the
  // vector reallocates.
  RoutineState& s = *state;
  routines.push_back(std::move(state));
  Resume(s);
  // 0 is never a real id, as the first one given out is 1; callers read it as already finished.
  return s.dead ? 0 : s.id;
}

void World::Impl::Resume(RoutineState& s) {
  s.running = true;
  // Cleared first, so the awaiter reached next writes a fresh wait and nothing of the old one
  // remains.
  s.handle.promise().wait = WaitSpec{};
  s.handle.resume();
  s.running = false;
  s.waitFrame = frameCount;
  // A stop that arrived while the routine was executing could not free its frame then; it is
  // carried out here, at the suspension.
  if (s.stopRequested) {
    s.handle.destroy();
    s.dead = true;
    return;
  }
  if (s.handle.done()) Finish(s);
}

void World::Impl::Finish(RoutineState& s) {
  // The promise lives inside the coroutine frame, so the error is copied out before the frame is
  // destroyed.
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
  // Indexed with the size read anew each time, because a resumed waiter may start routines.
  // Waiters of a routine that was stopped are not woken here; Ready lets them go once the id is no
  // longer found.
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
  // A frame can't be destroyed while its code is executing, so the request is left for Resume to
  // act on.
  if (s.running) {
    s.stopRequested = true;
    return;
  }
  s.handle.destroy();
  s.dead = true;
}

// Routines started by co_await inherit their parent's owner, so they match here as well.
void World::Impl::StopOwnedBy(ObjectId owner) {
  for (size_t i = 0; i < routines.size(); ++i)
    if (!routines[i]->dead && routines[i]->owner == owner) Stop(*routines[i]);
}

bool World::Impl::Ready(RoutineState& s, bool endOfFrame, bool fixed) {
  const WaitSpec& w = s.handle.promise().wait;
  // Decided before the waitFrame test, so an end-of-frame wait begun in Update is over in the same
  // frame, and a fixed-update wait can end in the next fixed step of the same frame.
  if (endOfFrame) return w.kind == WaitKind::EndOfFrame;
  if (fixed) return w.kind == WaitKind::FixedUpdate;
  // Even a wait of zero seconds skips a frame: begun in frame 10 its time is already reached, yet
  // it resumes in frame 11 at the earliest.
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
      // Until and While run the caller's condition here, which may throw; that routine is then
      // logged and stopped, and the others go on.
      ready = Ready(s, endOfFrame, fixed);
    } catch (const std::exception& e) {
      Debug::LogException(e, Object::Find(s.owner));
      Stop(s);
      continue;
    }
    if (ready) Resume(s);
  }
}

// Dead states move to the spare list, and the erase keeps the order of the rest, so ids stay
// sorted. It must not run during a phase, which indexes the list up to a count taken at its start.
void World::Impl::CompactRoutines() {
  if (std::none_of(routines.begin(), routines.end(), [](auto& r) { return r->dead; })) return;
  for (auto& r : routines)
    if (r->dead) spareStates.push_back(std::move(r));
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
// Rounds up to whole granules and counts from 0: 200 bytes need 4 granules, so class 3 and a
// 256-byte block. 1024 bytes give class 15, the last one; 1025 give 16, which the callers send to
// the global allocator.
size_t FrameClass(size_t size) { return (size + kFrameGranule - 1) / kFrameGranule - 1; }

// New blocks are cut from chunks, never given back: the first routine of a thread makes a chunk
// of 64 KiB (some hundreds of frames), and each later chunk is as large as all before it. So a
// routine nested for the first time, of a size not seen before, allocates nothing until the
// frames alive at once outgrow the chunks.
constexpr size_t kFirstFrameChunk = size_t(64) << 10;
thread_local char* frameChunkNext = nullptr;
thread_local size_t frameChunkLeft = 0, frameChunksTotal = 0;

void* CutFrameBlock(size_t bytes) {
  if (frameChunkLeft < bytes) {
    // Chunk sizes run 64, 64, 128, 256 KiB, each matching the total so far. What is left of the
    // previous chunk, too small for this block, is dropped.
    const size_t chunk = std::max(kFirstFrameChunk, frameChunksTotal);
    frameChunkNext = static_cast<char*>(::operator new(chunk));
    frameChunkLeft = chunk;
    frameChunksTotal += chunk;
  }
  void* block = frameChunkNext;
  // Sizes are multiples of 64, so each block keeps the alignment the chunk got from operator new.
  frameChunkNext += bytes;
  frameChunkLeft -= bytes;
  return block;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const size_t c = FrameClass(size);
  if (c >= kFrameClasses) return ::operator new(size);
  if (FrameBlock* block = freeFrames[c]) {
    freeFrames[c] = block->next;
    return block;
  }
  return CutFrameBlock((c + 1) * kFrameGranule);
}

// The size must lead to the same class as at allocation, since the block itself doesn't record it.
// The block goes to the free list of the thread that frees it.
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
  // Timers added by an action lie beyond this count and wait for the next frame.
  const size_t count = invokes.size();
  for (size_t i = 0; i < count; ++i) {
    if (invokes[i].dead || time < invokes[i].due) continue;
    Object* owner = Object::Find(invokes[i].owner);
    if (!owner) {
      invokes[i].dead = true;
      continue;
    }
    // Settled before the action runs, so a one-shot timer no longer counts as invoking inside its
    // own action. A repeat moves on from its old due time, not from now: due at 1.0 with rate 0.5
    // and fired at 1.02, it is next due at 1.5. It fires at most once a frame, so a late timer
    // catches up over several frames.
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
  // The child takes the parent's owner and records the parent's id, so stopping either the owner's
  // routines or the parent stops it too.
  uint64_t child = impl.Start(std::move(routine), p ? p->owner : ObjectId{}, parent.promise().id);
  if (child == 0) return false;  // finished in its first stretch: carry on without waiting
  parent.promise().wait = WaitSpec{WaitKind::Routine, 0.0, {}, child};
  return true;
}

bool Coroutine::running() const { return World::Get().impl().FindRoutine(id_) != nullptr; }

// True when the routine has ended or was stopped, so the waiter carries on without suspending.
bool Coroutine::Awaiter::await_ready() const noexcept { return World::Get().impl().FindRoutine(id) == nullptr; }

// Only waits: unlike awaiting a Routine directly, this makes no parent link, so stopping the
// waiter leaves the awaited routine running.
bool Coroutine::Awaiter::await_suspend(Routine::Handle waiting) const {
  waiting.promise().wait = WaitSpec{WaitKind::Routine, 0.0, {}, id};
  return true;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
  // The deadline is absolute: at time 10, waiting 0.5 s gives 10.5, and the first later frame at
  // or past it resumes the routine.
  h.promise().wait = WaitSpec{WaitKind::GameSeconds, Time::timeAsDouble() + double(seconds), {}, 0};
}

// Measured against real time, so it also runs out while game time is held or scaled to 0.
void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
  h.promise().wait = WaitSpec{WaitKind::RealSeconds, Time::realtimeSinceStartupAsDouble() + double(seconds), {}, 0};
}

// Behaviour

Coroutine Behaviour::StartCoroutine(Routine routine) {
  if (!routine.valid()) return {};
  if (!gameObject().activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the game object '" + name() + "' is inactive!", this);
    return {};
  }
  // The routine's first stretch runs before this returns. Parent 0 makes it independent of any
  // routine that called this.
  return Coroutine(World::Get().impl().Start(std::move(routine), id(), 0));
}

void Behaviour::StopCoroutine(Coroutine routine) {
  World::Impl& impl = World::Get().impl();
  // A routine of another behaviour, or one already over, is left alone without a message.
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
  // The timer keeps the id rather than the pointer and looks the component up again when it fires,
  // so it can't reach a destroyed one.
  ObjectId self = id();
  InvokeRepeating(method, delay, rate, [self, info] {
    if (auto* c = static_cast<Component*>(Object::Find(self))) info->call(*c, 0);
  });
}

void Behaviour::InvokeRepeating(std::string_view name, float delay, float rate, std::function<void()> action) {
  World::Impl& impl = World::Get().impl();
  // Due in game time, with a negative delay counted as zero. A timer of zero delay added during
  // Update fires in the same frame, since timers run after it.
  impl.invokes.push_back(InvokeTimer{id(), std::string(name), std::move(action), impl.time + std::max(0.0f, delay),
                                     rate < 0 ? -1.0 : double(rate)});
}

void Behaviour::CancelInvoke() {
  // Marked, not erased, because an action may cancel timers while RunInvokes is indexing this
  // vector; RunInvokes removes them when it ends.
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

}  // namespace engine
