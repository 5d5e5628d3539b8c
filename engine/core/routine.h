// Routines: C++20 coroutines that run across frames, started by a behaviour.
//
//   engine::Routine Blink(float period) {
//     while (true) { Toggle(); co_await engine::WaitForSeconds(period); }
//   }
//   StartCoroutine(Blink(0.5f));
//
// A routine runs its first stretch inside StartCoroutine. `co_await` of another Routine starts it
// as a nested routine and waits for it to finish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "engine/core/coroutine.h"

namespace engine {

class Behaviour;

enum class WaitKind : uint8_t {
  None,
  NextFrame,
  GameSeconds,
  RealSeconds,
  EndOfFrame,
  FixedUpdate,
  Until,
  While,
  Routine
};

struct WaitSpec {
  WaitKind kind = WaitKind::None;
  double until = 0.0;  // game or real time at which the wait ends
  std::function<bool()> condition;
  uint64_t routine = 0;  // id of the routine waited for
};

class Routine {
 public:
  struct promise_type {
    WaitSpec wait;
    uint64_t id = 0;  // scheduler id, set when the routine starts
    std::exception_ptr error;

    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // Frames come from recycled blocks (per thread, by size class), so a routine started over and
    // over, such as a guard's turn at each waypoint, stops allocating once the blocks exist.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() { return std::exchange(handle_, {}); }
  bool valid() const { return bool(handle_); }

  // co_await a nested routine: it starts now, under the same behaviour, and the caller resumes
  // once it has finished.
  struct Awaiter;
  Awaiter operator co_await() &&;

 private:
  Handle handle_;
};

struct Routine::Awaiter {
  Routine routine;
  bool await_ready() const noexcept { return !routine.valid(); }
  bool await_suspend(Handle parent);
  void await_resume() const noexcept {}
};
inline Routine::Awaiter Routine::operator co_await() && { return Awaiter{std::move(*this)}; }

// The handle StartCoroutine returns; empty when the routine ended in its first stretch or could not start.
class Coroutine {
 public:
  Coroutine() = default;
  explicit Coroutine(uint64_t id) : id_(id) {}
  uint64_t id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  bool running() const;

  // co_await a routine started elsewhere: resumes once it has finished or was stopped.
  struct Awaiter {
    uint64_t id;
    bool await_ready() const noexcept;
    bool await_suspend(Routine::Handle waiting) const;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const { return Awaiter{id_}; }

 private:
  uint64_t id_ = 0;
};

namespace detail {
template <WaitKind Kind>
struct SimpleWait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = WaitSpec{Kind, 0.0, {}, 0}; }
  void await_resume() const noexcept {}
};
}  // namespace detail

// The wait kinds. A routine that awaits nothing runs to its end in StartCoroutine.
using NextFrame = detail::SimpleWait<WaitKind::NextFrame>;
using WaitForEndOfFrame = detail::SimpleWait<WaitKind::EndOfFrame>;
using WaitForFixedUpdate = detail::SimpleWait<WaitKind::FixedUpdate>;

struct WaitForSeconds {
  explicit WaitForSeconds(float seconds) : seconds(seconds) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float seconds) : seconds(seconds) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Checked once per frame after Update; the first check is in the next frame, so a routine that
// yields on an already-true condition still waits one frame.
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> predicate) : predicate(std::move(predicate)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = WaitSpec{WaitKind::Until, 0.0, std::move(predicate), 0}; }
  void await_resume() const noexcept {}
};

struct WaitWhile {
  explicit WaitWhile(std::function<bool()> predicate) : predicate(std::move(predicate)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = WaitSpec{WaitKind::While, 0.0, std::move(predicate), 0}; }
  void await_resume() const noexcept {}
};

}  // namespace engine
