/*
 * Moves, turns and scales transforms over time. The starting calls take a slot in one static
 * system and hand back an index and generation, through which the setters, active and Kill find
 * the slot again. After the world's update, Tick advances the live slots: each waits out its
 * delay, reads its start value, then writes eased values until its last loop ends, when the slot
 * is freed and its completion callback runs. A tween that is killed, or whose object is gone, is
 * freed without the callback.
 */
#include "engine/media/tween.h"

#include <cmath>
#include <exception>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979323846f;

// Rises to 1 at t = 0.12, then swings around 0 as a damped cosine. Both parts give 1 where they
// meet, and the (1 - t) factor brings the end to 0. At t = 0.22 the cosine is at -1 and the value
// is about -0.2.
float Punch(float t) {
  constexpr float kRise = 0.12f;         // fraction of the time spent reaching the target
  constexpr float kOmega = 10.0f * kPi;  // five wobbles per unit of time
  constexpr float kDamping = 15.0f;
  if (t < kRise) return std::sin(t / kRise * kPi * 0.5f);
  const float s = t - kRise;
  return std::cos(kOmega * s) * std::exp(-kDamping * s) * (1.0f - t) / (1.0f - kRise);
}
}  // namespace

float Evaluate(Ease ease, float t) {
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);  // NaN stays NaN; callers never pass one
  const float u = 1.0f - t;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine: return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0f) * 0.5f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.0f - u * u;
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * u * u;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.0f - u * u * u;
    case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1.0f - u * u * u * u;
    case Ease::InOutQuart: return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - 8.0f * u * u * u * u;
    case Ease::OutBack: {
      constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
      // Runs past the target and comes back: about 1.09 at t = 0.5, and 1 at t = 1.
      return 1.0f - c3 * u * u * u + c1 * u * u;
    }
    case Ease::OutElastic:
      // The formula gives about 1.0005 at t = 1, so the ends are returned exactly.
      if (t <= 0.0f || t >= 1.0f) return t;
      return std::pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * (2.0f * kPi / 3.0f)) + 1.0f;
    case Ease::Punch: return Punch(t);
  }
  return t;
}

enum class TweenProperty : uint8_t { Position, PositionAxis, LocalPosition, LocalEuler, LocalEulerAxis, LocalScale };

struct TweenSlot {
  uint32_t generation = 0;
  bool live = false;
  bool fresh = false;  // made since the last tick: its clock starts at the next one
  bool begun = false;  // delay over, start value read
  bool ignoreTimeScale = false;
  TweenProperty property = TweenProperty::Position;
  int axis = 0;
  Ease ease = Ease::Linear;
  LoopType loopType = LoopType::Restart;
  int loops = 1;  // < 0: forever
  float duration = 0.0f;
  float delay = 0.0f;
  // A double, so that small frame times still add up accurately in a tween that loops for a long
  // time.
  double elapsed = 0.0;
  ObjectId target;
  glm::vec3 from{0.0f}, to{0.0f}, goal{0.0f};  // goal as asked; `to` is resolved at the start
  std::function<void()> onComplete;
};

struct TweenSystem {
  std::vector<TweenSlot> slots = std::vector<TweenSlot>(1);  // slot 0 stands for "none"
  std::vector<uint32_t> freeSlots;
  int live = 0;

  // Room for this many tweens at once before the slots grow: starting one in a frame allocates
  // nothing.
  static constexpr size_t kRoom = 256;

  static TweenSystem& Get() {
    static TweenSystem system = [] {
      TweenSystem made;
      made.slots.reserve(kRoom);
      made.freeSlots.reserve(kRoom);
      return made;
    }();
    return system;
  }

  // Called from Spawn and not from Get, so making the system at program start registers no world
  // hooks yet.
  static void EnsureHooked() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    World::OnAfterUpdate([] { Get().Tick(); }).Release();
    World::OnReset([] { Get().KillAllSlots(); }).Release();
  }

  // Null for an empty handle, a freed slot or a reused one: a handle to slot 3, generation 0,
  // stops matching once Free raises the generation to 1. The pointer must not be kept across a
  // Spawn, which can move the slots.
  TweenSlot* Find(const Tween& t) {
    if (t.index_ == 0 || t.index_ >= slots.size()) return nullptr;
    TweenSlot& s = slots[t.index_];
    return s.live && s.generation == t.generation_ ? &s : nullptr;
  }

  Tween Spawn(Transform& target, TweenProperty property, int axis, glm::vec3 goal, float duration) {
    EnsureHooked();
    uint32_t index;
    if (!freeSlots.empty()) {
      index = freeSlots.back();
      freeSlots.pop_back();
    } else {
      index = uint32_t(slots.size());
      slots.emplace_back();
    }
    TweenSlot& s = slots[index];
    // The generation outlives the wipe below; starting again from 0 could make old handles match
    // the new tween.
    const uint32_t generation = s.generation;
    s = TweenSlot{};
    s.generation = generation;
    s.live = s.fresh = true;
    s.property = property;
    s.axis = axis;
    s.goal = goal;
    // A negative, infinite or NaN duration becomes 0, which Advance finishes as soon as the delay
    // is over unless the loops are endless.
    s.duration = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
    s.target = target.gameObject().id();
    ++live;
    return Tween(index, generation);
  }

  void Free(uint32_t index) {
    TweenSlot& s = slots[index];
    s.live = false;
    ++s.generation;
    // Lets go of whatever the callback captured now, not when the slot is next used.
    s.onComplete = nullptr;
    freeSlots.push_back(index);
    --live;
  }

  void KillAllSlots() {
    for (uint32_t i = 1; i < slots.size(); ++i)
      if (slots[i].live) Free(i);
  }

  static glm::vec3 Read(const Transform& t, TweenProperty p) {
    switch (p) {
      case TweenProperty::Position:
      case TweenProperty::PositionAxis: return t.position();
      case TweenProperty::LocalPosition: return t.localPosition();
      case TweenProperty::LocalEuler:
      case TweenProperty::LocalEulerAxis: return t.localEulerAngles();
      case TweenProperty::LocalScale: return t.localScale();
    }
    return glm::vec3(0.0f);
  }

  // Picks the equivalent angle at most half a turn away. From 350 to 10 the difference is -340,
  // which becomes 20, so the result is 370 and the turn goes forward through 360. A goal a whole
  // turn away gives no motion.
  static float ShortestTo(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return from + d;
  }

  // Runs when the delay is over, not at Spawn, so a delayed tween starts from wherever the object
  // is by then.
  static void Begin(TweenSlot& s, const Transform& t) {
    s.from = Read(t, s.property);
    s.to = s.goal;
    if (s.property == TweenProperty::PositionAxis || s.property == TweenProperty::LocalEulerAxis) {
      // The other axes start and end at the same value, so the zeros that the one-axis calls put
      // in the goal are never used.
      s.to = s.from;
      s.to[s.axis] = s.goal[s.axis];
    }
    if (s.property == TweenProperty::LocalEuler || s.property == TweenProperty::LocalEulerAxis)
      for (int k = 0; k < 3; ++k) s.to[k] = ShortestTo(s.from[k], s.to[k]);
    s.begun = true;
  }

  static void Apply(const TweenSlot& s, Transform& t, float fraction) {
    // The fraction may leave 0 to 1 with OutBack, OutElastic and Punch; that is how they
    // overshoot.
    const glm::vec3 v = s.from + (s.to - s.from) * fraction;
    switch (s.property) {
      case TweenProperty::Position: t.set_position(v); break;
      case TweenProperty::PositionAxis: {
        glm::vec3 p = t.position();  // only the tweened axis is ours; others may move freely
        p[s.axis] = v[s.axis];
        t.set_position(p);
        break;
      }
      case TweenProperty::LocalPosition: t.set_localPosition(v); break;
      case TweenProperty::LocalEuler:
      case TweenProperty::LocalEulerAxis: t.set_localEulerAngles(v); break;
      case TweenProperty::LocalScale: t.set_localScale(v); break;
    }
  }

  // Advances one tween; true when it has finished its last loop.
  static bool Advance(TweenSlot& s, Transform& t, float dt) {
    if (s.fresh) {
      s.fresh = false;
      // The frame in which the tween was made does not count towards its time. The slot still goes
      // on below, so without a delay the start value is written, or a zero-length tween finishes,
      // on this first tick.
      dt = 0.0f;
    }
    s.elapsed += dt;
    if (s.elapsed < s.delay) return false;
    if (!s.begun) Begin(s, t);
    const double local = s.elapsed - s.delay;
    // Infinity puts a zero-length tween past any finite number of loops, and avoids dividing by
    // zero.
    const double loop = s.duration > 0.0f ? std::floor(local / s.duration) : INFINITY;
    const bool endless = s.loops < 0;
    const double total = s.loops <= 1 && !endless ? 1.0 : double(s.loops);
    if (!endless && loop >= total) {
      // A Yoyo ends where its last pass ends: with 2 loops total - 1 is odd, so it finishes at the
      // start value; with 3 it finishes at the target.
      const bool lastForward = s.loopType == LoopType::Restart || std::fmod(total - 1.0, 2.0) == 0.0;
      Apply(s, t, Evaluate(s.ease, lastForward ? 1.0f : 0.0f));
      return true;
    }
    if (endless && s.duration <= 0.0f) {
      Apply(s, t, Evaluate(s.ease, 1.0f));  // an endless zero-length loop just sits at its target
      return false;
    }
    // With a duration of 0.5 and 0.7 s gone, loop is 1 and p is 0.4; a Yoyo turns that into 0.6,
    // on its way back. Mirroring before the easing makes the return retrace the same curve.
    float p = float((local - loop * s.duration) / s.duration);
    if (s.loopType == LoopType::Yoyo && std::fmod(loop, 2.0) != 0.0) p = 1.0f - p;
    Apply(s, t, Evaluate(s.ease, p));
    return false;
  }

  void Tick() {
    const float scaled = Time::deltaTime(), unscaled = Time::unscaledDeltaTime();
    // Callbacks may start tweens (growing `slots`); index, never hold a reference across one.
    for (uint32_t i = 1; i < slots.size(); ++i) {
      // The size is read again on each pass, so a tween started by a callback in a higher slot is
      // visited in this same tick, with no time added. One that lands in a lower slot waits for
      // the next tick.
      if (!slots[i].live) continue;
      auto* object = static_cast<GameObject*>(Object::Find(slots[i].target));
      if (!object) {
        Free(i);  // died with its object
        continue;
      }
      if (!Advance(slots[i], object->transform(), slots[i].ignoreTimeScale ? unscaled : scaled)) continue;
      // The callback is moved out and the slot freed before the call, so inside it the tween
      // already counts as inactive and a new tween may take the same slot. The owner's id is
      // copied for the same reason.
      std::function<void()> done = std::move(slots[i].onComplete);
      const ObjectId owner = slots[i].target;
      Free(i);
      if (!done) continue;
      // An exception from one callback is logged here, so the remaining tweens still advance in
      // this tick.
      try {
        done();
      } catch (const std::exception& e) {
        Debug::LogException(e, Object::Find(owner));  // the callback may have destroyed it
      }
    }
  }
};

Tween Tween::Move(Transform& t, glm::vec3 p, float d) {
  return TweenSystem::Get().Spawn(t, TweenProperty::Position, 0, p, d);
}
Tween Tween::MoveX(Transform& t, float x, float d) {
  return TweenSystem::Get().Spawn(t, TweenProperty::PositionAxis, 0, {x, 0, 0}, d);
}
Tween Tween::MoveY(Transform& t, float y, float d) {
  return TweenSystem::Get().Spawn(t, TweenProperty::PositionAxis, 1, {0, y, 0}, d);
}
Tween Tween::MoveZ(Transform& t, float z, float d) {
  return TweenSystem::Get().Spawn(t, TweenProperty::PositionAxis, 2, {0, 0, z}, d);
}
Tween Tween::LocalMove(Transform& t, glm::vec3 p, float d) {
  return TweenSystem::Get().Spawn(t, TweenProperty::LocalPosition, 0, p, d);
}
Tween Tween::LocalRotate(Transform& t, glm::vec3 e, float d) {
  return TweenSystem::Get().Spawn(t, TweenProperty::LocalEuler, 0, e, d);
}
Tween Tween::RotateAxis(Transform& t, Axis axis, float degrees, float d) {
  glm::vec3 goal(0.0f);
  goal[int(axis)] = degrees;
  return TweenSystem::Get().Spawn(t, TweenProperty::LocalEulerAxis, int(axis), goal, d);
}
Tween Tween::Scale(Transform& t, glm::vec3 s, float d) {
  return TweenSystem::Get().Spawn(t, TweenProperty::LocalScale, 0, s, d);
}
Tween Tween::PunchScale(Transform& t, glm::vec3 punch, float d) {
  // Punch ends at 0, so the scale returns to its start. From 1 with a punch of 0.2 it peaks at
  // 1.2, dips to about 0.96 and settles at 1.
  return Scale(t, t.localScale() + punch, d).SetEase(Ease::Punch);
}

Tween& Tween::SetEase(Ease ease) {
  if (TweenSlot* s = TweenSystem::Get().Find(*this)) s->ease = ease;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  // Ignored once the tween has begun, since Advance subtracts the delay from the elapsed time and
  // a change would make the motion jump.
  if (TweenSlot* s = TweenSystem::Get().Find(*this); s && !s->begun)
    s->delay = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (TweenSlot* s = TweenSystem::Get().Find(*this)) {
    s->loops = loops;
    s->loopType = type;
  }
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
  if (TweenSlot* s = TweenSystem::Get().Find(*this)) s->onComplete = std::move(callback);
  return *this;
}
Tween& Tween::SetIgnoreTimeScale(bool ignore) {
  if (TweenSlot* s = TweenSystem::Get().Find(*this)) s->ignoreTimeScale = ignore;
  return *this;
}

bool Tween::active() const { return TweenSystem::Get().Find(*this) != nullptr; }

void Tween::Kill() {
  // The check keeps an old handle from freeing a slot twice or ending another tween that now uses
  // it.
  if (TweenSystem::Get().Find(*this)) TweenSystem::Get().Free(index_);
}

int Tween::Kill(const GameObject& target) {
  TweenSystem& sys = TweenSystem::Get();
  int killed = 0;
  for (uint32_t i = 1; i < sys.slots.size(); ++i)
    if (sys.slots[i].live && sys.slots[i].target == target.id()) {
      sys.Free(i);
      ++killed;
    }
  return killed;
}

void Tween::KillAll() { TweenSystem::Get().KillAllSlots(); }
int Tween::activeCount() { return TweenSystem::Get().live; }

namespace {
// The slots are made with the program, not at the first tween of some frame.
[[maybe_unused]] const bool kTweensMade = (TweenSystem::Get(), true);
}  // namespace

}  // namespace engine
