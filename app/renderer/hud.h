// The player's developer overlay behind F1, drawn with Dear ImGui: the status line (scene,
// frame, FPS) and the debug panel (objects, inspector, log lines, analytics events); the game's own
// debug console while a scene shows it; and the scene's world texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include <glm/glm.hpp>

#include "app/renderer/view.h"
#include "engine/core/log.h"
#include "engine/core/object.h"

struct ImFont;

namespace hushwing::renderer {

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
  // Why a scene failed to load; shown until dismissed.
  std::string sceneError;
};

// Texts placed in the scene, where they stand, behind the game's UI.
void DrawWorldLabels(const Camera& camera, ImFont* font);

// Draws the developer overlay when it is open. Call between ImGui::NewFrame and ImGui::Render.
void DrawHud(HudState& state, const LogRing& log);

}  // namespace hushwing::renderer
