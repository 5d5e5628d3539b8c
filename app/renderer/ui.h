// The game's own UI in the window: every visible canvas drawn from its widgets with a real
// font, and the pointer, keys and gamepad buttons that work it. Presses are queued and run at the
// start of the next frame, so game code never runs while a frame is drawn.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/ui/layout.h"

struct ImDrawList;
struct ImFont;

namespace hushwing::renderer {

// What the menus are asked to do by keys and gamepad buttons.
enum class UiCommand { Up, Down, Left, Right, Next, Previous, Submit, Cancel };

class GameUi {
 public:
  // Adds the UI fonts to ImGui's atlas; call before the first frame. False (with the reason) when
  // no font file is found: the UI then falls back to ImGui's built-in font.
  bool LoadFonts(std::string& error);

  // Lays the canvases out for a screen of `screen` pixels and draws them.
  void Draw(ImDrawList& draw, glm::vec2 screen);

  // Pointer in window pixels (origin top left). PointerDown returns true when the UI takes the
  // press, so it does not reach the world (the drag stick).
  bool PointerDown(glm::vec2 p);
  void PointerMove(glm::vec2 p);
  void PointerUp(glm::vec2 p);
  bool Wheel(glm::vec2 p, float steps);

  // True when the command was used: a focus move, a press, a back button.
  bool Command(UiCommand command);
  // True while something in front of the world takes the pointer at the screen's centre.
  bool MenuUp();

  // Presses waiting to run; the player runs them at the start of the next frame.
  std::vector<std::function<void()>> pending;

  ImFont* font(bool bold) const { return bold ? bold_ : regular_; }

  // Where the glyphs of `e`'s text land on screen, as drawn (empty for no text).
  engine::UiRect TextBounds(const engine::UiElement& e);

 private:
  void Relayout();
  void Press(engine::Button& button);
  void DrawElement(ImDrawList& draw, const engine::UiElement& e);
  void DrawImage(ImDrawList& draw, const engine::UiElement& e, glm::vec4 tint);
  void DrawText(ImDrawList& draw, const engine::UiElement& e);
  // Places the words of `e`'s text, in `base` colour, into the lines drawn next; returns the size
  // in pixels (smaller than asked for a `bestFit` text too wide for its rectangle).
  float LayOutText(const engine::UiElement& e, glm::vec4 base);
  void DrawDefaultSlider(ImDrawList& draw, const engine::UiElement& e);

  engine::UiLayout layout_;
  glm::vec2 screen_{0.0f};
  std::vector<const engine::UiElement*> candidates_;
  std::vector<engine::TextRun> runs_;
  engine::ObjectId hovered_, pressed_, focused_;
  engine::ObjectId scrolling_;  // the scroll view a drag moves
  glm::vec2 pointer_{-1.0f}, dragFrom_{0.0f};
  bool keysUsed_ = false;  // show the focus ring once keys or a gamepad move it
  ImFont* regular_ = nullptr;
  ImFont* bold_ = nullptr;
};

}  // namespace hushwing::renderer
