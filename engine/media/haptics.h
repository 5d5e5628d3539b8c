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
  // Pulses asked for since the world's last reset, whatever the backend.
  static int pulseCount();
  // Null puts the counting-only backend back.
  static void SetBackend(std::shared_ptr<HapticsBackend> backend);
};

}  // namespace engine
