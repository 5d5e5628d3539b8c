#include "engine/core/autosave.h"

#include "engine/core/world.h"

namespace engine {

namespace {

struct State {
  Action<> stores;
  bool pending = false;
  double since = -1.0;  // real time of the first frame end that saw the pending change
};

State& S() {
  static State state;
  return state;
}

const bool kReset = ResetWithWorld([] {
  S().pending = false;
  S().since = -1.0;
});

}  // namespace

ScopedConnection Autosave::AddStore(std::function<void()> write) { return S().stores.Connect(std::move(write)); }

void Autosave::NoteChange() { S().pending = true; }

bool Autosave::pending() { return S().pending; }

void Autosave::EndOfFrame(double now, bool sceneOpened) {
  State& s = S();
  if (!s.pending) return;
  if (s.since < 0) s.since = now;
  if (sceneOpened || now - s.since >= kAutosaveDelay - 1e-9) WriteAll();
}

void Autosave::WriteAll() {
  State& s = S();
  // Cleared first: a store that changes while it writes is written again later.
  s.pending = false;
  s.since = -1.0;
  s.stores.Invoke();
}

}  // namespace engine
