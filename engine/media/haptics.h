// Haptics: one soft-impact pulse over a backend. The headless backend only counts; the desktop
// build may install one that rumbles a connected game controller.
#pragma once

#include <memory>

namespace engine {

class HapticsBackend {
 public:
  virtual ~HapticsBackend() = default;
  virtual void SoftImpact() = 0;
};

class Haptics {
 public:
  static void SoftImpact();
  // Pulses given since the world's last reset, whatever the backend.
  static int pulseCount();
  // The player's switch: while off, pulses are neither given nor counted. The reset turns it on.
  static void SetEnabled(bool on);
  static bool enabled();
  // Null puts the counting-only backend back.
  static void SetBackend(std::shared_ptr<HapticsBackend> backend);
};

}  // namespace engine
