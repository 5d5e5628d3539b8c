// User-interface widgets as components: the canvas that draws them, the receiver that gives them
// touches, rectangle placement, texts, images, buttons, sliders and a scroll view's content.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/color.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

namespace engine {

template <typename T>
class TypeBuilder;

// The drawing surface of a panel: disabling it hides every widget below it.
class Canvas : public Component {
 public:
  int sortingOrder = 0;
  static void Register(TypeBuilder<Canvas>& type);
};

// Takes touches and clicks for the widgets below it while enabled.
class InputReceiver : public Component {
 public:
  static void Register(TypeBuilder<InputReceiver>& type);
};

// Placement of a widget within its parent, in canvas pixels.
class RectTransform : public Component {
 public:
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 size{100.0f, 100.0f};
  static void Register(TypeBuilder<RectTransform>& type);
};

class Text : public Component {
 public:
  std::string text;
  Color color = Colors::black;
  int fontSize = 14;
  static void Register(TypeBuilder<Text>& type);
};

// Text placed in the 3D scene (floating reward numbers).
class TextMesh : public Component {
 public:
  std::string text;
  Color color = Colors::white;
  float characterSize = 1.0f;
  static void Register(TypeBuilder<TextMesh>& type);
};

class Image : public Component {
 public:
  std::string sprite;  // picture name; empty draws a plain rectangle
  Color color = Colors::white;

  float fillAmount() const;  // in [0, 1]
  void set_fillAmount(float amount);

  static void Register(TypeBuilder<Image>& type);

 private:
  float fillAmount_ = 1.0f;
};

class Button : public Component {
 public:
  bool interactable = true;
  PersistentEvent onClick;  // content-bound calls, then code listeners

  // What a tap does: invokes onClick when the button is clickable.
  void Click();
  bool clickable() const { return interactable && isActiveAndEnabled(); }

  static void Register(TypeBuilder<Button>& type);
};

class Slider : public Component {
 public:
  // Raised when set_value changes the value.
  Action<float> onValueChanged;

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_ < minValue_ ? minValue_ : maxValue_; }
  float value() const;  // in [minValue, maxValue]
  void set_value(float v);
  float normalizedValue() const;
  void set_minValue(float v);
  void set_maxValue(float v);

  static void Register(TypeBuilder<Slider>& type);

 private:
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

}  // namespace engine
