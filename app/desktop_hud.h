// The desktop player's overlay, drawn with Dear ImGui: the status line, the game's UI canvases,
// and the debug panel (objects, inspector, recent log lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include <glm/glm.hpp>

#include "app/desktop_view.h"
#include "engine/core/log.h"
#include "engine/core/object.h"

namespace hushwing::desktop {

// Keeps the most recent log entries for the debug panel. Entries may arrive from any thread.
class LogRing final : public engine::LogSink {
 public:
  explicit LogRing(size_t capacity = 400) : capacity_(capacity) {}
  void Write(const engine::LogEntry& entry) override;
  std::vector<engine::LogEntry> Snapshot() const;
  // Counts every entry ever written, so the panel can tell when new lines arrived.
  size_t total() const;

 private:
  mutable std::mutex mutex_;
  std::deque<engine::LogEntry> entries_;
  size_t capacity_;
  size_t total_ = 0;
};

struct HudState {
  bool debugPanel = false;
  engine::ObjectId selected;
  size_t logSeen = 0;  // log total when the log was last scrolled to the bottom
  glm::vec2 stick{0.0f};
  std::vector<engine::ObjectId> bars;  // images seen partly filled: shown as progress bars from then on
  // Actions the overlay wants run by the game (button presses); run at the start of the next frame
  // so game code never runs while the frame is being drawn.
  std::vector<std::function<void()>> pending;
};

// Draws every overlay window for this frame. Call between ImGui::NewFrame and ImGui::Render.
void DrawHud(HudState& state, const LogRing& log, const Camera& camera);

}  // namespace hushwing::desktop
