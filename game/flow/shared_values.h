// The level flow's process-wide values (wallet, level number, level reward...) live for the whole
// run. Each file registers how its values are put back at a world reset, the way an engine
// reloads its scripting domain, so that every test starts clean.
#pragma once

#include <functional>

#include "engine/core/world.h"

namespace hushwing::flow {

// Registers `reset` for every later world reset; returns true so it can initialise a static.
inline bool ResetWithWorld(std::function<void()> reset) {
  engine::World::Get().onReset.push_back(std::move(reset));
  return true;
}

}  // namespace hushwing::flow
