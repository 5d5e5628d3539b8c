/*
 * Turns the canvases of the world into one flat list of screen rectangles and answers pointer and
 * focus questions from it. Build sorts the outermost canvases and Walk adds each object before its
 * children, so a later element lies on top of an earlier one and HitTest searches from the back.
 * The other queries build on HitTest, and FocusCandidates supplies the buttons that MainButton and
 * MoveFocus choose from. Pointers to elements last only until the next Build, which clears the
 * list.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/world.h"

namespace engine {

float CanvasScale(const Canvas& canvas, glm::vec2 screen) {
  const glm::vec2 reference = canvas.referenceResolution;
  // Written as a negated test so that a NaN size also ends in a scale of 1.
  if (!(reference.x > 0.0f && reference.y > 0.0f && screen.x > 0.0f && screen.y > 0.0f)) return 1.0f;
  // The finite check comes first because clamp would let a NaN through.
  const float match =
      std::clamp(std::isfinite(canvas.matchWidthOrHeight) ? canvas.matchWidthOrHeight : 0.5f, 0.0f, 1.0f);
  // Blending logarithms treats doubling and halving as equal and opposite. For a reference of
  // 800x600 on a 1600x600 screen they are 1 and 0: Expand gives 1, Shrink gives 2, and a match of
  // 0.5 gives about 1.41.
  const float logWidth = std::log2(screen.x / reference.x), logHeight = std::log2(screen.y / reference.y);
  switch (canvas.screenMatchMode) {
    case ScreenMatchMode::Expand: return std::exp2(std::min(logWidth, logHeight));
    case ScreenMatchMode::Shrink: return std::exp2(std::max(logWidth, logHeight));
    case ScreenMatchMode::MatchWidthOrHeight: break;
  }
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

// Anchors give a span in the parent, the rect's size is added to it, and the result is placed
// around the pivot. In a 100x100 parent at the origin, with anchors and pivot at 0.5, size 20x10
// and scale 2, the pivot lands on (50, 50) and the rect runs from (30, 40) to (70, 60).
UiRect ResolveRect(const RectTransform& rect, const UiRect& parent, float scale, glm::vec2 offset,
                   glm::vec2 localScale) {
  const glm::vec2 span = parent.size();
  // Anchor corners in screen pixels; anchor y counts up from the parent's bottom edge.
  const float left = parent.min.x + rect.anchorMin.x * span.x, right = parent.min.x + rect.anchorMax.x * span.x;
  const float bottom = parent.max.y - rect.anchorMin.y * span.y, top = parent.max.y - rect.anchorMax.y * span.y;
  // A negative size insets the rect from its anchors; the floor of 0 keeps min from passing max,
  // and a mirrored object covers the same area as an unmirrored one.
  const glm::vec2 size =
      glm::max(glm::vec2(right - left + rect.size.x * scale, bottom - top + rect.size.y * scale), glm::vec2(0.0f)) *
      glm::abs(localScale);
  const glm::vec2 moved = (rect.anchoredPosition + offset) * scale;
  // The pivot comes from the anchor span before localScale, so scaling grows the rect around a
  // fixed point. Y is subtracted because positions count upwards and screen pixels downwards.
  const glm::vec2 pivotAt(left + (right - left) * rect.pivot.x + moved.x,
                          bottom + (top - bottom) * rect.pivot.y - moved.y);
  UiRect out;
  out.min = {pivotAt.x - rect.pivot.x * size.x, pivotAt.y - (1.0f - rect.pivot.y) * size.y};
  out.max = out.min + size;
  return out;
}

namespace {

// Skipped subtrees: inactive objects and the canvases inside a canvas that are switched off.
bool Hidden(const GameObject& object) {
  if (!object.activeInHierarchy()) return true;
  const Canvas* canvas = object.GetComponent<Canvas>();
  return canvas && !canvas->enabled();
}

template <typename T>
T* Enabled(const GameObject& object) {
  T* t = object.GetComponent<T>();
  return t && t->enabled() ? t : nullptr;
}

bool TakesPointer(const UiElement& e) {
  return e.button || e.scroll || (e.image && e.image->raycastTarget) || (e.text && e.text->raycastTarget);
}

bool Finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

void UiLayout::Build(glm::vec2 screen) {
  screen_ = screen;
  canvases_.clear();
  elements_.clear();
  World::Get().ForEachObjectOfType<Canvas>([this](Canvas& canvas) {
    // A canvas inside another is drawn as part of it.
    const Transform* parent = canvas.transform().parent();
    // The search starts at the parent, so a canvas is not taken for its own enclosing canvas.
    if (canvas.enabled() && !(parent && parent->gameObject().GetComponentInParent<Canvas>()))
      canvases_.push_back(&canvas);
  });
  // By sorting order, ties in the order found. In place: stable_sort takes a buffer every frame,
  // and the canvases are few.
  for (size_t i = 1; i < canvases_.size(); ++i)
    for (size_t j = i; j > 0 && canvases_[j]->sortingOrder < canvases_[j - 1]->sortingOrder; --j)
      std::swap(canvases_[j], canvases_[j - 1]);
  const UiRect whole{glm::vec2(0.0f), screen};
  for (size_t i = 0; i < canvases_.size(); ++i) {
    GameObject& root = canvases_[i]->gameObject();
    // Walk starts at the canvas and never visits its ancestors, so a receiver above it has to be
    // looked up here.
    const InputReceiver* receiver = root.GetComponentInParent<InputReceiver>();
    Walk(root, whole, whole, CanvasScale(*canvases_[i], screen), int(i), !receiver || receiver->enabled());
  }
}

void UiLayout::Walk(GameObject& object, const UiRect& parent, const UiRect& clip, float scale, int canvas,
                    bool receives) {
  // The nearest receiver decides: an enabled one below a disabled one turns input back on for its
  // subtree.
  if (const InputReceiver* receiver = object.GetComponent<InputReceiver>()) receives = receiver->enabled();
  UiElement e;
  e.object = &object;
  e.canvas = canvas;
  e.receives = receives;
  e.clip = clip;
  e.rect = parent;
  const Transform& t = object.transform();
  // The outermost canvas keeps the whole screen as its rect, whatever its own RectTransform says.
  const bool isRoot = canvases_[size_t(canvas)] == object.GetComponent<Canvas>();
  if (const RectTransform* rect = object.GetComponent<RectTransform>(); rect && !isRoot) {
    const glm::vec3 p = t.localPosition(), s = t.localScale();
    // A position or scale that is not finite is replaced, or it would spread through the rects of
    // all the children.
    const glm::vec2 offset = Finite(glm::vec2(p)) ? glm::vec2(p) : glm::vec2(0.0f);
    const glm::vec2 localScale = Finite(glm::vec2(s)) ? glm::vec2(s) : glm::vec2(1.0f);
    e.rect = ResolveRect(*rect, parent, scale, offset, localScale);
    // Children get one uniform scale, the smaller of the two: a localScale of (2, 0.5) stretches
    // this rect on both axes but halves the scale below it.
    scale *= std::min(std::abs(localScale.x), std::abs(localScale.y));
  }
  e.scale = scale;
  e.image = Enabled<Image>(object);
  e.text = Enabled<Text>(object);
  e.button = Enabled<Button>(object);
  e.slider = Enabled<Slider>(object);
  e.scroll = Enabled<ScrollRect>(object);
  elements_.push_back(e);
  // A scroll area clips its children, not itself; nested areas leave only their overlap.
  const UiRect inner = e.scroll ? clip.Intersect(e.rect) : clip;
  const UiRect here = e.rect;
  for (Transform* child : t.children())
    if (!Hidden(child->gameObject())) Walk(child->gameObject(), here, inner, scale, canvas, receives);
}

const UiElement* UiLayout::HitTest(glm::vec2 point) const {
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    // Elements skipped here let the pointer through to whatever lies beneath them.
    if (!it->receives || !TakesPointer(*it)) continue;
    if (it->rect.Contains(point) && it->clip.Contains(point)) return &*it;
  }
  return nullptr;
}

Button* UiLayout::ButtonAt(glm::vec2 point) const {
  const UiElement* hit = HitTest(point);
  if (!hit) return nullptr;
  // A press on a button's caption or picture is a press on the button.
  Button* button = hit->button ? hit->button : hit->object->GetComponentInParent<Button>();
  // A button that cannot be clicked yields null and still covers the buttons under it, since the
  // search does not go on past the first hit.
  return button && button->enabled() && button->clickable() ? button : nullptr;
}

const UiElement* UiLayout::ScrollAt(glm::vec2 point) const {
  const UiElement* hit = HitTest(point);
  if (!hit) return nullptr;
  const ScrollRect* scroll = hit->scroll ? hit->scroll : hit->object->GetComponentInParent<ScrollRect>();
  return scroll && scroll->enabled() ? Find(scroll->gameObject().id()) : nullptr;
}

void UiLayout::FocusCandidates(std::vector<const UiElement*>& out) const {
  out.clear();
  // A button qualifies only if a press at its centre would reach it, which leaves out those
  // covered or clipped there. Its own caption on top does no harm, because ButtonAt climbs from
  // the caption to the button.
  for (const UiElement& e : elements_)
    if (e.button && e.receives && e.button->clickable() && ButtonAt(e.rect.centre()) == e.button) out.push_back(&e);
}

// Any element that takes the pointer at the screen's centre counts.
bool UiLayout::MenuUp() const { return HitTest(0.5f * screen_) != nullptr; }

const UiElement* UiLayout::Find(ObjectId id) const {
  for (const UiElement& e : elements_)
    if (e.object->id() == id) return &e;
  return nullptr;
}

namespace {

// Reading order: rows top to bottom (centres within a few pixels count as one row), then left to right.
bool ReadsBefore(const UiElement* a, const UiElement* b) {
  const glm::vec2 ca = a->rect.centre(), cb = b->rect.centre();
  if (std::abs(ca.y - cb.y) > 4.0f) return ca.y < cb.y;
  return ca.x < cb.x;
}

}  // namespace

ObjectId MainButton(const std::vector<const UiElement*>& candidates) {
  const UiElement* best = nullptr;
  for (const UiElement* e : candidates) {
    const glm::vec2 size = e->rect.size();
    // The -1 lets the first candidate win even with an area of 0, before ReadsBefore could be
    // handed a null best.
    const float area = size.x * size.y, bestArea = best ? best->rect.size().x * best->rect.size().y : -1.0f;
    // Areas within about 1% count as equal: 1005 does not beat 1000 by size, so reading order
    // decides.
    if (area > bestArea * 1.01f || (area >= bestArea * 0.99f && ReadsBefore(e, best))) best = e;
  }
  return best ? best->object->id() : ObjectId{};
}

ObjectId MoveFocus(const std::vector<const UiElement*>& candidates, ObjectId current, FocusMove move) {
  if (candidates.empty()) return current;
  const auto at = std::find_if(candidates.begin(), candidates.end(),
                               [&](const UiElement* e) { return e->object->id() == current; });
  auto first = std::min_element(candidates.begin(), candidates.end(), ReadsBefore);
  // When the focused button is gone, any move starts again from the main button.
  if (at == candidates.end()) return MainButton(candidates);
  const UiElement* from = *at;
  if (move == FocusMove::Next || move == FocusMove::Previous) {
    // The neighbour in reading order, wrapping around; `candidates` need not be sorted.
    const UiElement* best = nullptr;
    for (const UiElement* e : candidates) {
      if (e == from) continue;
      const bool after = move == FocusMove::Next ? ReadsBefore(from, e) : ReadsBefore(e, from);
      // Keeps the closest of those lying on the wanted side of `from`.
      if (after && (!best || (move == FocusMove::Next ? ReadsBefore(e, best) : ReadsBefore(best, e)))) best = e;
    }
    // Nothing lies further on, so Next wraps to the first and Previous to the last; a lone
    // candidate gets itself back.
    if (!best)
      best = move == FocusMove::Next ? *first : *std::max_element(candidates.begin(), candidates.end(), ReadsBefore);
    return best->object->id();
  }
  const glm::vec2 dir = move == FocusMove::Up     ? glm::vec2(0, -1)
                        : move == FocusMove::Down ? glm::vec2(0, 1)
                        : move == FocusMove::Left ? glm::vec2(-1, 0)
                                                  : glm::vec2(1, 0);
  const glm::vec2 side(dir.y, dir.x);
  const UiElement* best = nullptr;
  float bestCost = std::numeric_limits<float>::infinity();
  for (const UiElement* e : candidates) {
    const glm::vec2 d = e->rect.centre() - from->rect.centre();
    const float ahead = glm::dot(d, dir);
    // Skips `from` itself, at distance 0, and whatever is level with it or behind.
    if (ahead <= 1.0f) continue;
    // Drifting sideways costs double: moving right, a button 100 ahead in line costs 100 and beats
    // one 60 ahead but 30 off, at 120.
    const float cost = ahead + 2.0f * std::abs(glm::dot(d, side));
    if (cost < bestCost) {
      bestCost = cost;
      best = e;
    }
  }
  // Directional moves do not wrap; at the edge the focus stays.
  return best ? best->object->id() : current;
}

// The order sets the precedence: a disabled button shows no press, and a press hides hover and
// focus, which look alike.
Button::State ButtonState(bool clickable, bool hovered, bool pressed, bool focused) {
  if (!clickable) return Button::State::Disabled;
  if (pressed) return Button::State::Pressed;
  if (hovered || focused) return Button::State::Highlighted;
  return Button::State::Normal;
}

}  // namespace engine
