// User-interface widgets as components: the canvas that draws them, the receiver that gives them
// touches, rectangle placement, texts, images, buttons, sliders and a scroll view's content.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/color.h"
#include "engine/core/event.h"
#include "engine/core/field_traits.h"
#include "engine/core/object.h"

namespace engine {

template <typename T>
class TypeBuilder;

// How a canvas scales its reference resolution to the screen: by blending the width and height
// ratios (`matchWidthOrHeight`), or by the smaller ratio, so the whole reference rectangle fits
// on any screen shape (expand), or by the larger one, so it covers the screen (shrink).
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

template <>
struct FieldTraits<ScreenMatchMode> {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "screen match mode"; }
  static void Read(const nlohmann::json& j, ScreenMatchMode& v, ReadContext& ctx);
  static nlohmann::json Write(ScreenMatchMode v);
};

// The drawing surface of a panel: disabling it hides every widget below it. Its widgets are laid
// out in reference pixels and scaled to the screen as a phone's canvas is: by default the scale
// blends the width ratio and the height ratio to the reference resolution in log space,
// `matchWidthOrHeight` 0 following the width, 1 the height; `screenMatchMode` may say otherwise.
class Canvas : public Component {
 public:
  int sortingOrder = 0;
  glm::vec2 referenceResolution{1080.0f, 1920.0f};
  float matchWidthOrHeight = 0.5f;
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  static void Register(TypeBuilder<Canvas>& type);
};

// Takes touches and clicks for the widgets below it while enabled; a canvas without one takes
// them too, and a switched-off one lets them through to what lies behind.
class InputReceiver : public Component {
 public:
  static void Register(TypeBuilder<InputReceiver>& type);
};

// Placement of a widget within its parent's rectangle. Anchors and pivot are fractions of the
// parent (0, 0 bottom left; 1, 1 top right); `size` is added to the span of the anchors (with both
// anchors at one point it is the widget's size), `anchoredPosition` moves the pivot from the
// anchors' reference point, in reference pixels with y up. The object's Transform adds its local
// position (reference pixels) and scales about the pivot, so tweens and animator reactions that
// move or scale it animate the widget.
class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 size{100.0f, 100.0f};
  static void Register(TypeBuilder<RectTransform>& type);
};

// Where a text sits in its rectangle.
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

template <>
struct FieldTraits<TextAnchor> {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "text anchor"; }
  static void Read(const nlohmann::json& j, TextAnchor& v, ReadContext& ctx);
  static nlohmann::json Write(TextAnchor v);
};

// A label. With `richText`, <color=name or #rrggbb>...</color> and <b>...</b> mark runs of it.
// Lines wrap at the rectangle's width; `outline` (when not clear) rings the glyphs. With `bestFit`
// the label stays on its lines and its size shrinks until the widest fits the width (a number
// that may grow long, such as a wallet, reads whole).
class Text : public Component {
 public:
  std::string text;
  Color color = Colors::black;
  int fontSize = 14;  // reference pixels
  bool bold = false;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool richText = true;
  Color outline = Colors::clear;
  bool raycastTarget = false;
  bool bestFit = false;
  static void Register(TypeBuilder<Text>& type);
};

// A stretch of a label in one colour and weight; `text` points into the label.
struct TextRun {
  std::string_view text;
  Color color;
  bool bold = false;
};

// Splits `text` into runs by its <color=...> and <b> mark-up (nested up to eight deep). Colours are
// names (red, green, blue, yellow, orange, cyan, magenta, white, black, grey) or #rrggbb[aa]; other
// tags, and tags that do not parse, stay as text. Reuses `out`'s capacity.
void ParseRichText(std::string_view text, Color color, bool bold, std::vector<TextRun>& out);

// Text placed in the 3D scene (floating reward numbers).
class TextMesh : public Component {
 public:
  std::string text;
  Color color = Colors::white;
  float characterSize = 1.0f;
  static void Register(TypeBuilder<TextMesh>& type);
};

// A picture or a plain rectangle. Sprites are named shapes the player draws ("rounded", "pill",
// "circle", "star", "coin", "key", ...); empty draws a plain rectangle. Below a full fill the image
// is cut along `fillMethod`. A raycast target takes the pointer, so what lies behind it gets none.
class Image : public Component {
 public:
  enum class FillMethod { Horizontal, Vertical, Radial };
  std::string sprite;
  Color color = Colors::white;
  FillMethod fillMethod = FillMethod::Horizontal;
  bool raycastTarget = true;

  float fillAmount() const;  // in [0, 1]
  void set_fillAmount(float amount);

  static void Register(TypeBuilder<Image>& type);

 private:
  float fillAmount_ = 1.0f;
};

// A pressable widget. Its target graphic (the image on its object unless set) is tinted by the
// colour of its state: normal, highlighted (pointer over it or focused), pressed, disabled.
// A `cancel` button is the one the back key presses (Escape, a gamepad's east button).
class Button : public Component {
 public:
  enum class State { Normal, Highlighted, Pressed, Disabled };
  bool interactable = true;
  bool cancel = false;
  PersistentEvent onClick;  // content-bound calls, then code listeners
  Ref<Image> targetGraphic;
  Color normalColor = Colors::white;
  Color highlightedColor{0.92f, 0.92f, 0.92f, 1.0f};
  Color pressedColor{0.75f, 0.75f, 0.75f, 1.0f};
  Color disabledColor{0.6f, 0.6f, 0.6f, 0.55f};

  Color Tint(State state) const;

  // What a tap does: invokes onClick when the button is clickable.
  void Click();
  bool clickable() const { return interactable && isActiveAndEnabled(); }

  static void Register(TypeBuilder<Button>& type);
};

// A value in a range, shown by `fillRect`, whose right anchor follows the value, and by
// `handleRect`, which sits at it.
class Slider : public Component {
 public:
  // Raised when set_value changes the value.
  Action<float> onValueChanged;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_ < minValue_ ? minValue_ : maxValue_; }
  float value() const;  // in [minValue, maxValue]
  void set_value(float v);
  float normalizedValue() const;
  void set_minValue(float v);
  void set_maxValue(float v);

  void Awake() override { UpdateVisuals(); }
  static void Register(TypeBuilder<Slider>& type);

 private:
  void UpdateVisuals();
  float value_ = 0.0f;
  float minValue_ = 0.0f;
  float maxValue_ = 1.0f;
};

// The content object of a scroll view: rows are clones of a template made under it and are laid
// out top to bottom by their sibling order, `spacing` pixels apart, when they have a RectTransform.
class ScrollViewContent : public Component {
 public:
  Ref<GameObject> rowTemplate;  // none: the first child
  float spacing = 0.0f;

  // Clones the template (or `from`) under this object; the clone keeps the template's active flag.
  GameObject& AddRow();
  GameObject& AddRow(const GameObject& from);
  // Places the active children with a RectTransform one below the other.
  void Layout();

  void LateUpdate() override;
  static void Register(TypeBuilder<ScrollViewContent>& type);

 private:
  int laidOutChildren_ = -1;
};

// The viewport of a scroll view: clips what lies below it to its rectangle and scrolls `content`
// vertically, within the content's height beyond its own.
class ScrollRect : public Component {
 public:
  Ref<RectTransform> content;
  float scrollPosition() const { return scroll_; }
  // Scrolls by `pixels` (positive: further down the list), kept within [0, overflow].
  void ScrollBy(float pixels, float viewportHeight);
  static void Register(TypeBuilder<ScrollRect>& type);

 private:
  float scroll_ = 0.0f;
};

}  // namespace engine
