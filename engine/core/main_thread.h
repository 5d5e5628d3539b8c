// Work handed to the main thread from other threads (SDK completions). Drained once per frame by
// the world, after Update and before routines resume.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
 public:
  // Safe from any thread.
  static void Post(std::function<void()> action);
  // Runs everything posted so far, in order; called by the world on the main thread.
  static void Drain();
  static void Clear();
};

}  // namespace engine
