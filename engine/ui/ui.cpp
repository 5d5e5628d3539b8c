#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {

void Canvas::Register(TypeBuilder<Canvas>& type) { type.Field("sortingOrder", &Canvas::sortingOrder); }
void InputReceiver::Register(TypeBuilder<InputReceiver>&) {}
void RectTransform::Register(TypeBuilder<RectTransform>& type) {
  type.Field("anchoredPosition", &RectTransform::anchoredPosition).Field("size", &RectTransform::size);
}
void Text::Register(TypeBuilder<Text>& type) {
  type.Field("text", &Text::text).Field("color", &Text::color).Field("fontSize", &Text::fontSize);
}
void TextMesh::Register(TypeBuilder<TextMesh>& type) {
  type.Field("text", &TextMesh::text).Field("color", &TextMesh::color).Field("characterSize", &TextMesh::characterSize);
}

// ---------------------------------------------------------------------------------------------
// Image

float Image::fillAmount() const { return std::clamp(fillAmount_, 0.0f, 1.0f); }
void Image::set_fillAmount(float amount) {
  fillAmount_ = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
}

void Image::Register(TypeBuilder<Image>& type) {
  type.Field("sprite", &Image::sprite).Field("color", &Image::color).Field("fillAmount", &Image::fillAmount_);
}

// ---------------------------------------------------------------------------------------------
// Button

void Button::Click() {
  if (clickable()) onClick.Invoke();
}

void Button::Register(TypeBuilder<Button>& type) {
  type.Field("interactable", &Button::interactable).Field("onClick", &Button::onClick).Method("Click", &Button::Click);
}

// ---------------------------------------------------------------------------------------------
// Slider

float Slider::value() const { return std::clamp(value_, minValue(), maxValue()); }

void Slider::set_value(float v) {
  if (!std::isfinite(v)) return;
  const float before = value();
  value_ = std::clamp(v, minValue(), maxValue());
  if (value_ != before) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
  const float range = maxValue() - minValue();
  return range > 0.0f ? (value() - minValue()) / range : 0.0f;
}

void Slider::set_minValue(float v) {
  if (std::isfinite(v)) minValue_ = v;
}
void Slider::set_maxValue(float v) {
  if (std::isfinite(v)) maxValue_ = v;
}

void Slider::Register(TypeBuilder<Slider>& type) {
  type.Field("value", &Slider::value_).Field("minValue", &Slider::minValue_).Field("maxValue", &Slider::maxValue_);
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
  Layout();
  return row;
}

void ScrollViewContent::Layout() {
  float y = 0.0f;
  for (Transform* child : transform().children()) {
    GameObject& row = child->gameObject();
    RectTransform* rect = row.GetComponent<RectTransform>();
    if (!rect || !row.activeSelf()) continue;
    rect->anchoredPosition.y = -y;
    y += rect->size.y + spacing;
  }
  laidOutChildren_ = transform().childCount();
}

void ScrollViewContent::LateUpdate() {
  if (transform().childCount() != laidOutChildren_) Layout();
}

void ScrollViewContent::Register(TypeBuilder<ScrollViewContent>& type) {
  type.Field("rowTemplate", &ScrollViewContent::rowTemplate).Field("spacing", &ScrollViewContent::spacing);
}

HUSHWING_COMPONENT(Canvas) { Canvas::Register(type); }
HUSHWING_COMPONENT(InputReceiver) { InputReceiver::Register(type); }
HUSHWING_COMPONENT(RectTransform) { RectTransform::Register(type); }
HUSHWING_COMPONENT(Text) { Text::Register(type); }
HUSHWING_COMPONENT(TextMesh) { TextMesh::Register(type); }
HUSHWING_COMPONENT(Image) { Image::Register(type); }
HUSHWING_COMPONENT(Button) { Button::Register(type); }
HUSHWING_COMPONENT(Slider) { Slider::Register(type); }
HUSHWING_COMPONENT(ScrollViewContent) { ScrollViewContent::Register(type); }

}  // namespace engine
