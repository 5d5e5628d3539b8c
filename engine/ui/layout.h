// Where the UI widgets are on screen and what the pointer and the focus reach: rectangles
// resolved from anchors, pivots and the canvas scale, hit testing with the input receivers'
// rule, and focus moves between buttons. Pure: players draw from it, tests check it headless.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/ui/ui.h"

namespace engine {

// A rectangle in screen pixels, origin top left, y down.
struct UiRect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};

  glm::vec2 size() const { return max - min; }
  glm::vec2 centre() const { return 0.5f * (min + max); }
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
  UiRect Intersect(const UiRect& o) const {
    UiRect r{glm::max(min, o.min), glm::min(max, o.max)};
    r.max = glm::max(r.max, r.min);
    return r;
  }
};

// Screen pixels per reference pixel for a canvas on a screen of `screen` pixels.
float CanvasScale(const Canvas& canvas, glm::vec2 screen);

// The rectangle of `rect` inside `parent`, `scale` screen pixels per reference pixel; `offset`
// (reference pixels, y up) and `localScale` (about the pivot) come from the object's Transform.
UiRect ResolveRect(const RectTransform& rect, const UiRect& parent, float scale, glm::vec2 offset = glm::vec2(0.0f),
                   glm::vec2 localScale = glm::vec2(1.0f));

// One widget object of a visible canvas, in drawing order (parents before children).
struct UiElement {
  GameObject* object = nullptr;
  UiRect rect;
  UiRect clip;           // what may be drawn: the screen, cut by the scroll views above
  float scale = 1.0f;    // screen pixels per reference pixel, times the Transform scales above
  int canvas = 0;        // index into UiLayout::canvases()
  bool receives = true;  // its nearest input receiver (if any) is enabled
  Image* image = nullptr;
  Text* text = nullptr;
  Button* button = nullptr;
  Slider* slider = nullptr;
  ScrollRect* scroll = nullptr;
};

enum class FocusMove { Up, Down, Left, Right, Next, Previous };

// The UI of one frame. Build() walks the visible canvases back to front by sorting order (ties
// keep creation order); its vectors keep their capacity, so steady frames do not allocate.
class UiLayout {
 public:
  void Build(glm::vec2 screen);

  const std::vector<Canvas*>& canvases() const { return canvases_; }
  const std::vector<UiElement>& elements() const { return elements_; }

  // The front-most element under `point` that takes the pointer: a button, a scroll view, or a
  // raycast-target image or text, whose canvas takes touches. Null when the point reaches the world.
  const UiElement* HitTest(glm::vec2 point) const;
  // The button a press at `point` would press, or null (also when something blocks it).
  Button* ButtonAt(glm::vec2 point) const;
  // The scroll view under `point`, when nothing in front of it takes the pointer first.
  const UiElement* ScrollAt(glm::vec2 point) const;

  // Buttons that focus can reach: clickable, receiving, and not covered at their centre.
  void FocusCandidates(std::vector<const UiElement*>& out) const;
  // True when something in front of the world takes the pointer at the screen's centre: a menu or
  // an overlay is up, and arrow keys move the focus instead of the hero.
  bool MenuUp() const;

  // The element of `id`, or null.
  const UiElement* Find(ObjectId id) const;

 private:
  void Walk(GameObject& object, const UiRect& parent, const UiRect& clip, float scale, int canvas, bool receives);

  glm::vec2 screen_{0.0f};
  std::vector<Canvas*> canvases_;
  std::vector<UiElement> elements_;
};

// The button a menu's focus starts on: the largest, as a screen's main action is drawn (PLAY,
// CONTINUE); among buttons of one size, the first in reading order. None when there are none.
ObjectId MainButton(const std::vector<const UiElement*>& candidates);

// The button focus goes to from `current` (none: the main button). Arrows take the nearest candidate whose centre lies
// in that direction, weighing sideways distance double; Next and Previous walk reading order and wrap. Returns
// `current` when nothing lies that way.
ObjectId MoveFocus(const std::vector<const UiElement*>& candidates, ObjectId current, FocusMove move);

// A button's look from what the pointer and the focus do to it.
Button::State ButtonState(bool clickable, bool hovered, bool pressed, bool focused);

}  // namespace engine
