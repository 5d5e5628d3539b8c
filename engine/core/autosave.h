// Stores held in memory between writes (the preferences, the save file) are written soon after
// they change, so a crash, a kill or a closed browser tab loses little: at the end of a frame that
// opened a scene, and otherwise at the end of the first frame `kAutosaveDelay` seconds of real
// time after the first change still unwritten, however often the stores keep changing. A store
// notes each change (a flag, nothing more); the world asks once a frame, which costs a comparison
// until a write is due, so the frame loop does no I/O and allocates nothing for it.
#pragma once

#include <functional>

#include "engine/core/event.h"

namespace engine {

// Real seconds; the virtual clock's in a headless run, so a seeded run writes at the same frames.
inline constexpr double kAutosaveDelay = 2.0;

class Autosave {
 public:
  // How a store writes itself (it skips the write when nothing changed); called on the main
  // thread. The connection removes it.
  [[nodiscard]] static ScopedConnection AddStore(std::function<void()> write);
  // A store's memory copy changed.
  static void NoteChange();
  // Whether a noted change has not been written yet.
  static bool pending();
  // The end of a frame at real time `now`: writes every store when a scene opened in the frame or
  // the oldest unwritten change is kAutosaveDelay old.
  static void EndOfFrame(double now, bool sceneOpened);
  // Writes every store now (pause, quit).
  static void WriteAll();
};

}  // namespace engine
