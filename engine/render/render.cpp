/*
 * Converts materials to and from JSON and keeps track of which one a renderer shows. The index may
 * be out of range at any time, so reading then falls back to a default and setting appends.
 */
#include "engine/render/render.h"

#include "engine/core/registry.h"

namespace engine {

void FieldTraits<Material>::Read(const nlohmann::json& j, Material& v, ReadContext& ctx) {
  if (!j.is_object())
    ctx.Fail(std::string("expected a material {\"name\": ..., \"color\": [r, g, b, a]}, found ") + j.type_name());
  for (auto& [key, _] : j.items())
    if (key != "name" && key != "color") ctx.Fail("a material has unknown key \"" + key + "\"");
  // Starts from the defaults, so a key left out gives the default value and not what v held
  // before.
  v = Material{};
  if (j.contains("name")) FieldTraits<std::string>::Read(j["name"], v.name, ctx);
  if (j.contains("color")) FieldTraits<glm::vec4>::Read(j["color"], v.color, ctx);
}

nlohmann::json FieldTraits<Material>::Write(const Material& v) {
  return {{"name", v.name}, {"color", FieldTraits<glm::vec4>::Write(v.color)}};
}

const Material& Renderer::sharedMaterial() const {
  // Static, so the returned reference outlives the call; a reference into `materials` lasts only
  // until that vector changes.
  static const Material kDefault{"Default", Colors::white};
  if (materialIndex < 0 || materialIndex >= int(materials.size())) return kDefault;
  return materials[size_t(materialIndex)];
}

void Renderer::set_sharedMaterial(const Material& material) {
  if (materialIndex < 0 || materialIndex >= int(materials.size())) {
    // With 2 materials and an index of 5, the new one is appended and the index becomes 2.
    materials.push_back(material);
    materialIndex = int(materials.size()) - 1;
    return;
  }
  materials[size_t(materialIndex)] = material;
}

bool Renderer::ShowMaterial(int index) {
  if (index < 0 || index >= int(materials.size())) return false;
  materialIndex = index;
  return true;
}

void Renderer::Register(TypeBuilder<Renderer>& type) {
  type.Field("materials", &Renderer::materials).Field("materialIndex", &Renderer::materialIndex);
}

HUSHWING_COMPONENT(Renderer) { Renderer::Register(type); }
HUSHWING_COMPONENT(MeshRenderer) { type.Inherit<Renderer>(); }

}  // namespace engine
