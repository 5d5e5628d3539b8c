// Which UI widgets the desktop player shows, and how: each visible canvas becomes a list of rows
// (texts, buttons, images, sliders) in hierarchy order, which the overlay then draws with ImGui.
// Header only and free of ImGui, so tests can include it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace hushwing::desktop {

struct Widget {
  enum class Kind { Text, Button, Image, Slider };
  Kind kind = Kind::Text;
  int depth = 0;        // below the canvas object, for indenting
  engine::ObjectId id;  // the widget component
  std::string label;    // text, or a button's caption
  std::string name;     // the widget's object
  float value = 0.0f;   // image fill or slider position, in [0, 1]
  glm::vec4 color{1.0f};
  bool pressable = false;  // a button that takes clicks now
};

// A button takes clicks while it is clickable, unless the nearest input receiver above it is
// switched off (an overlay that is shown without taking touches). Panels without any receiver
// take clicks, as the scripted runs press them.
inline bool Pressable(const engine::Button& button) {
  if (!button.clickable()) return false;
  const auto* receiver = button.GetComponentInParent<engine::InputReceiver>();
  return !receiver || receiver->isActiveAndEnabled();
}

// A canvas shows while it is active and enabled and no canvas above it is disabled.
inline bool Visible(const engine::Canvas& canvas) {
  if (!canvas.isActiveAndEnabled()) return false;
  for (const engine::Transform* t = canvas.transform().parent(); t; t = t->parent())
    if (const auto* above = t->gameObject().GetComponent<engine::Canvas>(); above && !above->enabled()) return false;
  return true;
}

// Visible canvases, back to front by sorting order (ties keep creation order).
inline std::vector<engine::Canvas*> VisibleCanvases() {
  std::vector<engine::Canvas*> out;
  for (engine::Canvas* c : engine::World::Get().FindObjectsOfType<engine::Canvas>())
    if (Visible(*c)) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

namespace detail {

// The first shown text on the object or below it: a button's caption.
inline const engine::Text* Caption(const engine::GameObject& object) {
  for (const engine::Text* t : object.GetComponentsInChildren<engine::Text>())
    if (t->isActiveAndEnabled()) return t;
  return nullptr;
}

inline void Collect(const engine::GameObject& object, int depth, std::vector<engine::ObjectId>& captions,
                    std::vector<Widget>& out) {
  using namespace engine;
  const Text* caption = nullptr;
  if (auto* button = object.GetComponent<Button>(); button && button->isActiveAndEnabled()) caption = Caption(object);
  if (caption) captions.push_back(caption->id());
  for (const auto& component : object.components()) {
    if (!component->isActiveAndEnabled()) continue;
    Widget w;
    w.depth = depth;
    w.id = component->id();
    w.name = object.name();
    if (auto* button = dynamic_cast<const Button*>(component.get())) {
      w.kind = Widget::Kind::Button;
      w.label = caption ? StripMarkup(caption->text) : object.name();
      w.pressable = Pressable(*button);
    } else if (auto* text = dynamic_cast<const Text*>(component.get())) {
      if (std::find(captions.begin(), captions.end(), text->id()) != captions.end()) continue;
      w.label = StripMarkup(text->text);
      w.color = text->color;
    } else if (auto* image = dynamic_cast<const Image*>(component.get())) {
      w.kind = Widget::Kind::Image;
      w.label = object.name();
      w.value = image->fillAmount();
      w.color = image->color;
    } else if (auto* slider = dynamic_cast<const Slider*>(component.get())) {
      w.kind = Widget::Kind::Slider;
      w.label = object.name();
      w.value = slider->normalizedValue();
    } else {
      continue;
    }
    out.push_back(std::move(w));
  }
  for (const Transform* child : object.transform().children()) {
    const GameObject& o = child->gameObject();
    // A nested canvas is listed on its own.
    if (o.activeInHierarchy() && !o.GetComponent<Canvas>()) Collect(o, depth + 1, captions, out);
  }
}

}  // namespace detail

// The rows of one canvas, depth first in hierarchy order; inactive objects and disabled widgets
// are left out, and a button's caption text is not listed again on its own.
inline std::vector<Widget> CollectWidgets(const engine::Canvas& canvas) {
  std::vector<Widget> out;
  std::vector<engine::ObjectId> captions;
  detail::Collect(canvas.gameObject(), 0, captions, out);
  return out;
}

}  // namespace hushwing::desktop
