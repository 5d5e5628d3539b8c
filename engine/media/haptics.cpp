/*
 * Counts soft-impact pulses and passes them on to a backend when one is installed. The calls share
 * one static state, whose world-reset hook zeroes the count and turns pulses back on but keeps the
 * backend.
 */
#include "engine/media/haptics.h"

#include <climits>

#include "engine/core/world.h"

namespace engine {

namespace {
struct HapticsState {
  std::shared_ptr<HapticsBackend> backend;
  int pulses = 0;
  bool enabled = true;
};

HapticsState& State() {
  static HapticsState state;
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    World::OnReset([] {
      state.pulses = 0;
      state.enabled = true;
    }).Release();
  }
  return state;
}
// Made with the program, not at the first pulse of some frame.
[[maybe_unused]] const bool kHapticsMade = (State(), true);
}  // namespace

void Haptics::SoftImpact() {
  HapticsState& s = State();
  if (!s.enabled) return;
  // The count stops at INT_MAX instead of overflowing; the backend still gets the pulse.
  if (s.pulses < INT_MAX) ++s.pulses;
  if (s.backend) s.backend->SoftImpact();
}

int Haptics::pulseCount() { return State().pulses; }

void Haptics::SetEnabled(bool on) { State().enabled = on; }

bool Haptics::enabled() { return State().enabled; }

void Haptics::SetBackend(std::shared_ptr<HapticsBackend> backend) { State().backend = std::move(backend); }

}  // namespace engine
