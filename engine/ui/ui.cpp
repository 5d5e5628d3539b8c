/*
 * Gives the widget components their behaviour and lists their serialized fields for the registry.
 * Enum fields are stored as names looked up in tables that follow the enum's order, and rich text
 * is cut into runs that view the caller's string. Slider, ScrollViewContent and ScrollRect show
 * their state by writing anchors, positions and sizes into RectTransforms, which layout code then
 * reads. Fields are registered by member pointer, past the setters, so value and fill getters
 * clamp again on reading.
 */
#include "engine/ui/ui.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {

void Canvas::Register(TypeBuilder<Canvas>& type) {
  type.Field("sortingOrder", &Canvas::sortingOrder)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("screenMatchMode", &Canvas::screenMatchMode);
}

namespace {
constexpr const char* kMatchModeNames[] = {"match-width-or-height", "expand", "shrink"};

// An enum written as one of its names, in the enum's order; false for anything else.
template <typename E, size_t N>
bool ReadNamed(const nlohmann::json& j, const char* const (&names)[N], E& v) {
  // A value that is not a string or matches no name leaves `v` as it was, so a refused field keeps
  // its earlier value. Matching is exact, including case.
  if (j.is_string())
    for (size_t i = 0; i < N; ++i)
      if (j.get<std::string>() == names[i]) {
        // The position in the table becomes the enum value: "expand" is at index 1, so it reads as
        // ScreenMatchMode::Expand. Reordering the enum or its table alone would change what
        // existing content means.
        v = E(i);
        return true;
      }
  return false;
}
}  // namespace

void FieldTraits<ScreenMatchMode>::Read(const nlohmann::json& j, ScreenMatchMode& v, ReadContext& ctx) {
  if (!ReadNamed(j, kMatchModeNames, v))
    ctx.Fail("expected a screen match mode (\"match-width-or-height\", \"expand\" or \"shrink\"), found " + j.dump());
}

// Indexes the same table Read searches, so a written name reads back to the same mode. A new
// enumerator needs a name here, or this reads past the table.
nlohmann::json FieldTraits<ScreenMatchMode>::Write(ScreenMatchMode v) { return kMatchModeNames[int(v)]; }

void InputReceiver::Register(TypeBuilder<InputReceiver>&) {}
void RectTransform::Register(TypeBuilder<RectTransform>& type) {
  type.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("size", &RectTransform::size);
}

// ---------------------------------------------------------------------------------------------
// Text

namespace {
// Row by row from the top, three columns each, as TextAnchor declares them: "middle-center" is
// index 4 in both.
constexpr const char* kAnchorNames[] = {"upper-left",   "upper-center", "upper-right",  "middle-left", "middle-center",
                                        "middle-right", "lower-left",   "lower-center", "lower-right"};
}  // namespace

void FieldTraits<TextAnchor>::Read(const nlohmann::json& j, TextAnchor& v, ReadContext& ctx) {
  if (!ReadNamed(j, kAnchorNames, v))
    ctx.Fail("expected a text anchor (\"upper-left\" ... \"middle-center\" ... \"lower-right\"), found " + j.dump());
}

nlohmann::json FieldTraits<TextAnchor>::Write(TextAnchor v) { return kAnchorNames[int(v)]; }

namespace {

// Takes a colour with or without quotes around it, first as hex digits, then as an exact
// lower-case name. Nullopt tells ParseRichText to leave the tag in the text.
std::optional<Color> NamedColor(std::string_view name) {
  if (!name.empty() && (name.front() == '"' || name.front() == '\'') && name.size() >= 2)
    name = name.substr(1, name.size() - 2);
  if (name.starts_with('#') && (name.size() == 7 || name.size() == 9)) {
    // Alpha starts at 1, so the six-digit form is opaque; only the eight-digit form overwrites it.
    float c[4] = {0, 0, 0, 1};
    // `i` counts digits after the '#', two per channel. "#ff8000" gives ff, 80 and 00 at i = 0, 2
    // and 4, so red 1, green 128/255 and blue 0.
    for (size_t i = 0; i + 1 < name.size(); i += 2) {
      unsigned v = 0;
      const auto [end, error] = std::from_chars(name.data() + 1 + i, name.data() + 3 + i, v, 16);
      // from_chars stops without an error at the first character that is not a digit, so "1g"
      // would pass as 1 but for the check that both digits were used.
      if (error != std::errc() || end != name.data() + 3 + i) return std::nullopt;
      c[i / 2] = float(v) / 255.0f;
    }
    return Color(c[0], c[1], c[2], c[3]);
  }
  static constexpr std::pair<std::string_view, Color> kNames[] = {
      {"red", {1.0f, 0.0f, 0.0f, 1.0f}},     {"green", {0.0f, 0.8f, 0.0f, 1.0f}},
      {"blue", {0.2f, 0.4f, 1.0f, 1.0f}},    {"yellow", {1.0f, 0.92f, 0.02f, 1.0f}},
      {"orange", {1.0f, 0.55f, 0.0f, 1.0f}}, {"cyan", {0.0f, 1.0f, 1.0f, 1.0f}},
      {"magenta", {1.0f, 0.0f, 1.0f, 1.0f}}, {"white", {1.0f, 1.0f, 1.0f, 1.0f}},
      {"black", {0.0f, 0.0f, 0.0f, 1.0f}},   {"grey", {0.5f, 0.5f, 0.5f, 1.0f}},
      {"gray", {0.5f, 0.5f, 0.5f, 1.0f}}};
  for (const auto& [n, c] : kNames)
    if (n == name) return c;
  return std::nullopt;
}

}  // namespace

void ParseRichText(std::string_view text, Color color, bool bold, std::vector<TextRun>& out) {
  out.clear();
  constexpr int kDepth = 8;
  // Slot 0 holds the label's own colour and weight, and open tags stack above it. The two stacks
  // are separate, so colour and bold spans may overlap without nesting.
  Color colors[kDepth + 1] = {color};
  bool weights[kDepth + 1] = {bold};
  int colorDepth = 0, boldDepth = 0;
  size_t start = 0, i = 0;
  // Emits the text since `start` in the style now on top, so it has to run before a depth changes.
  // Empty stretches give no run. "a<b>c</b>d" becomes a plain "a", a bold "c" and a plain "d".
  auto flush = [&](size_t end) {
    if (end > start) out.push_back({text.substr(start, end - start), colors[colorDepth], weights[boldDepth]});
  };
  while (i < text.size()) {
    const size_t close = text[i] == '<' ? text.find('>', i) : std::string_view::npos;
    if (close == std::string_view::npos) {
      ++i;
      continue;
    }
    const std::string_view tag = text.substr(i + 1, close - i - 1);
    bool known = true;
    std::optional<Color> c;
    // The colour is parsed inside the condition, so an unknown colour or a ninth open level falls
    // through to the last branch and the tag is shown as written.
    if (tag.starts_with("color=") && (c = NamedColor(tag.substr(6))) && colorDepth < kDepth) {
      flush(i);
      colors[++colorDepth] = *c;
    } else if (tag == "/color" && colorDepth > 0) {
      flush(i);
      --colorDepth;
    } else if (tag == "b" && boldDepth < kDepth) {
      flush(i);
      weights[++boldDepth] = true;
    } else if (tag == "/b" && boldDepth > 0) {
      flush(i);
      --boldDepth;
    } else {
      known = false;
    }
    if (known) {
      i = close + 1;
      start = i;
    } else {
      // Steps over the '<' alone, not the whole tag, because a real tag may begin before the same
      // '>': in "<<b>" the first '<' stays as text and "<b>" still works. `start` is untouched, so
      // the skipped characters join the current run.
      ++i;
    }
  }
  flush(text.size());
}

void Text::Register(TypeBuilder<Text>& type) {
  type.Field("text", &Text::text)
      .Field("color", &Text::color)
      .Field("fontSize", &Text::fontSize)
      .Field("bold", &Text::bold)
      .Field("alignment", &Text::alignment)
      .Field("richText", &Text::richText)
      .Field("outline", &Text::outline)
      .Field("bestFit", &Text::bestFit)
      .Field("raycastTarget", &Text::raycastTarget);
}
void TextMesh::Register(TypeBuilder<TextMesh>& type) {
  type.Field("text", &TextMesh::text).Field("color", &TextMesh::color).Field("characterSize", &TextMesh::characterSize);
}

// ---------------------------------------------------------------------------------------------
// Image

float Image::fillAmount() const { return std::clamp(fillAmount_, 0.0f, 1.0f); }
void Image::set_fillAmount(float amount) {
  // Any non-finite amount, positive infinity included, empties the image rather than filling it.
  fillAmount_ = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
}

void Image::Register(TypeBuilder<Image>& type) {
  type.Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Field("fillAmount", &Image::fillAmount_)
      .Field("fillMethod", &Image::fillMethod)
      .Field("raycastTarget", &Image::raycastTarget);
}

// ---------------------------------------------------------------------------------------------
// Button

void Button::Click() {
  // The check sits here, so a call made through the registered "Click" method also respects a
  // disabled or inactive button.
  if (clickable()) onClick.Invoke();
}

Color Button::Tint(State state) const {
  switch (state) {
    case State::Normal: break;
    case State::Highlighted: return highlightedColor;
    case State::Pressed: return pressedColor;
    case State::Disabled: return disabledColor;
  }
  return normalColor;
}

void Button::Register(TypeBuilder<Button>& type) {
  type.Field("interactable", &Button::interactable)
      .Field("cancel", &Button::cancel)
      .Field("onClick", &Button::onClick)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("normalColor", &Button::normalColor)
      .Field("highlightedColor", &Button::highlightedColor)
      .Field("pressedColor", &Button::pressedColor)
      .Field("disabledColor", &Button::disabledColor)
      .Method("Click", &Button::Click);
}

// ---------------------------------------------------------------------------------------------
// Slider

float Slider::value() const { return std::clamp(value_, minValue(), maxValue()); }

// The new value is stored and shown before onValueChanged runs, so listeners find the slider up to
// date. The comparison uses the clamped earlier value: with a stored 0.8 and a maximum lowered to
// 0.5, setting 0.5 raises nothing.
void Slider::set_value(float v) {
  if (!std::isfinite(v)) return;
  const float before = value();
  value_ = std::clamp(v, minValue(), maxValue());
  UpdateVisuals();
  if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
  const float at = normalizedValue();
  if (RectTransform* fill = fillRect.get()) fill->anchorMax.x = at;
  // Both handle anchors get the same x, so the handle keeps its own width, while the fill moves
  // only its right anchor and stretches. In a range of 2 to 10, value 4 puts them at 0.25.
  if (RectTransform* handle = handleRect.get()) handle->anchorMin.x = handle->anchorMax.x = at;
}

float Slider::normalizedValue() const {
  const float range = maxValue() - minValue();
  // An empty or inverted range has maxValue() equal to minValue(), so this gives 0 instead of
  // dividing by zero.
  return range > 0.0f ? (value() - minValue()) / range : 0.0f;
}

// The stored value is not clamped and no event is raised; value() clamps on reading. Narrowing the
// range and widening it again therefore brings the old value back, unless set_value ran in
// between.
void Slider::set_minValue(float v) {
  if (std::isfinite(v)) minValue_ = v;
  UpdateVisuals();
}
void Slider::set_maxValue(float v) {
  if (std::isfinite(v)) maxValue_ = v;
  UpdateVisuals();
}

void Slider::Register(TypeBuilder<Slider>& type) {
  type.Field("value", &Slider::value_)
      .Field("minValue", &Slider::minValue_)
      .Field("maxValue", &Slider::maxValue_)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect);
}

// ---------------------------------------------------------------------------------------------
// Scroll view content

GameObject& ScrollViewContent::AddRow() {
  const GameObject* from = rowTemplate.get();
  if (!from && transform().childCount() > 0) from = &transform().GetChild(0).gameObject();
  if (!from)
    throw std::logic_error("ScrollViewContent on '" + gameObject().name() +
                           "' has no row template: set rowTemplate or give it a first child.");
  return AddRow(*from);
}

GameObject& ScrollViewContent::AddRow(const GameObject& from) {
  GameObject& row = World::Get().Instantiate(from, &transform());
  // Laid out at once, so the returned row already has its place and the content its new height.
  Layout();
  return row;
}

// Rows of height 100 and 50 with spacing 10 land at y 0 and -110, negative because y points up.
// The running total is then 170, and taking off the last gap leaves a content height of 160.
void ScrollViewContent::Layout() {
  float y = 0.0f;
  for (Transform* child : transform().children()) {
    GameObject& row = child->gameObject();
    RectTransform* rect = row.GetComponent<RectTransform>();
    if (!rect || !row.activeSelf()) continue;
    rect->anchoredPosition.y = -y;
    y += rect->size.y + spacing;
  }
  // The content's own height covers its rows, so a scroll view knows how far it may scroll.
  if (RectTransform* own = GetComponent<RectTransform>()) own->size.y = std::max(0.0f, y - spacing);
  // Counts every child, also the inactive ones the loop skips, since LateUpdate compares against
  // the same full count.
  laidOutChildren_ = transform().childCount();
}

void ScrollViewContent::LateUpdate() {
  // Only a changed child count starts a layout. Resizing, reordering or toggling a row leaves the
  // count alone, so those need a direct call to Layout. The initial -1 makes the first call lay
  // out.
  if (transform().childCount() != laidOutChildren_) Layout();
}

void ScrollViewContent::Register(TypeBuilder<ScrollViewContent>& type) {
  type.Field("rowTemplate", &ScrollViewContent::rowTemplate).Field("spacing", &ScrollViewContent::spacing);
}

// ---------------------------------------------------------------------------------------------
// Scroll rect

void ScrollRect::ScrollBy(float pixels, float viewportHeight) {
  RectTransform* rows = content.get();
  // A NaN would pass through the clamp and stay in `scroll_` for every later call.
  if (!rows || !std::isfinite(pixels)) return;
  const float overflow = std::max(0.0f, rows->size.y - viewportHeight);
  // Content 500 high in a viewport of 300 may scroll 200, so 180 plus 50 stops at 200.
  // `viewportHeight` must be in the content's reference pixels. Scrolling by 0 pulls the position
  // back in range after the content shrinks.
  scroll_ = std::clamp(scroll_ + pixels, 0.0f, overflow);
  rows->anchoredPosition.y = scroll_;
}

void ScrollRect::Register(TypeBuilder<ScrollRect>& type) { type.Field("content", &ScrollRect::content); }

// These forward to static members because a class's own Register may name its private fields, such
// as Slider::value_.
HUSHWING_COMPONENT(Canvas) { Canvas::Register(type); }
HUSHWING_COMPONENT(InputReceiver) { InputReceiver::Register(type); }
HUSHWING_COMPONENT(RectTransform) { RectTransform::Register(type); }
HUSHWING_COMPONENT(Text) { Text::Register(type); }
HUSHWING_COMPONENT(TextMesh) { TextMesh::Register(type); }
HUSHWING_COMPONENT(Image) { Image::Register(type); }
HUSHWING_COMPONENT(Button) { Button::Register(type); }
HUSHWING_COMPONENT(Slider) { Slider::Register(type); }
HUSHWING_COMPONENT(ScrollViewContent) { ScrollViewContent::Register(type); }
HUSHWING_COMPONENT(ScrollRect) { ScrollRect::Register(type); }

}  // namespace engine
