// Materials and the renderer component that shows one of its materials.
//
// Content: {"type": "MeshRenderer", "materials": [{"name": "Off", "color": [0.3, 0.3, 0.3, 1]},
//                                                {"name": "On", "color": [0, 1, 0, 1]}],
//           "materialIndex": 0}
#pragma once

#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/field_traits.h"
#include "engine/core/object.h"

namespace engine {

template <typename T>
class TypeBuilder;

struct Material {
  std::string name;
  Color color = Colors::white;
  friend bool operator==(const Material&, const Material&) = default;
};

template <>
struct FieldTraits<Material> {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "material"; }
  static void Read(const nlohmann::json& j, Material& v, ReadContext& ctx);
  static nlohmann::json Write(const Material& v);
};

class Renderer : public Component {
 public:
  std::vector<Material> materials;
  int materialIndex = 0;  // which of `materials` is shown

  // The shown material; a plain white one when there are none or the index is out of range.
  const Material& sharedMaterial() const;
  // Replaces the shown material (adds it when there are none).
  void set_sharedMaterial(const Material& material);
  // Shows materials[index]; false, and nothing changes, when out of range.
  bool ShowMaterial(int index);

  static void Register(TypeBuilder<Renderer>& type);
};

class MeshRenderer : public Renderer {};

}  // namespace engine
