#include "app/renderer/draw.h"

#include "app/renderer/frame.h"
#include "app/renderer/gpu.h"
#include "app/renderer/models.h"
#include "app/renderer/shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <string>

#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/gameplay/field_of_view.h"
#include "game/gameplay/field_of_view_attack.h"
#include "game/shared_keys.h"

namespace hushwing::renderer {

namespace {

// A box turned by `turn`, `half` its half extents along its own axes; opaque ones get their edges drawn darker, so that
// walls and floors read apart.
void DrawBox(glm::vec3 center, const glm::quat& turn, glm::vec3 half, Color color) {
  BeginModel(center, turn);
  Box(glm::vec3(0.0f), half, color);
  if (color.w >= 1.0f) BoxEdges(glm::vec3(0.0f), half, Color(glm::vec3(color) * 0.35f, color.w));
  EndModel();
}

// A capsule from segment end `a` to `b`: a tube and a ball at each end.
void DrawCapsule(glm::vec3 a, glm::vec3 b, float radius, Color color) {
  Ball(a, glm::vec3(radius), color, 7);
  Ball(b, glm::vec3(radius), color, 7);
  if (glm::length(b - a) >= 1e-4f) Tube(a, b, radius, radius, color, 14);
}

// Triangles given in the object's frame, lit by their faces; indices out of range end the drawing.
void DrawTriangles(const engine::Transform& t, std::span<const glm::vec3> vertices, std::span<const int> triangles,
                   Color color) {
  const glm::vec3 p = t.position(), s = t.lossyScale();
  const glm::quat q = t.rotation();
  auto world = [&](int i) { return p + q * (vertices[size_t(i)] * s); };
  auto valid = [&](int i) { return i >= 0 && size_t(i) < vertices.size(); };
  size_t count = 0;
  while (count + 2 < triangles.size() && valid(triangles[count]) && valid(triangles[count + 1]) &&
         valid(triangles[count + 2]))
    count += 3;
  const std::span<Vertex> out = TriangleSpace(count);
  for (size_t i = 0; i < out.size(); i += 3) {
    const glm::vec3 v0 = world(triangles[i]), v1 = world(triangles[i + 1]), v2 = world(triangles[i + 2]);
    const glm::vec3 normal = glm::cross(v1 - v0, v2 - v0);
    out[i] = Vertex{v0, normal, color};
    out[i + 1] = Vertex{v1, normal, color};
    out[i + 2] = Vertex{v2, normal, color};
  }
}

// An arrow on the ground showing which way an object faces.
void DrawFacing(const engine::Transform& t, float length, Color color) {
  glm::vec3 f = t.forward();
  f.y = 0.0f;
  if (glm::length(f) < 1e-4f) return;
  Arrow(t.position() + glm::vec3(0.0f, 0.03f, 0.0f), glm::normalize(f), length, color);
}

// The shown material's colour when the object has a renderer with materials, else one by tag.
Color BaseColor(const engine::GameObject& object, bool trigger) {
  const auto* renderer = object.GetComponent<engine::Renderer>();
  if (renderer && !renderer->materials.empty()) return renderer->sharedMaterial().color;
  return ColorFor(object, trigger);
}

Color Translucent(Color c) { return {c.x, c.y, c.z, std::min(c.w, 0.3f)}; }

// Draws the object's colliders whose translucency matches the pass; false when it has none.
bool DrawColliders(const engine::GameObject& object, bool translucentPass) {
  using namespace engine;
  const Transform& t = object.transform();
  const glm::vec3 p = t.position(), s = t.lossyScale(), as = glm::abs(s);
  const glm::quat q = t.rotation();
  bool any = false;
  for (const auto& component : object.components()) {
    auto* collider = dynamic_cast<const Collider*>(component.get());
    if (!collider || !collider->enabled()) continue;
    any = true;
    Color color = BaseColor(object, collider->isTrigger);
    if (collider->isTrigger) color = Translucent(color);
    if ((color.w < 1.0f) != translucentPass) continue;
    if (auto* box = dynamic_cast<const BoxCollider*>(collider)) {
      DrawBox(p + q * (box->center * s), q, 0.5f * glm::abs(box->size) * as, color);
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(collider)) {
      Ball(p + q * (sphere->center * s), glm::vec3(std::abs(sphere->radius) * std::max({as.x, as.y, as.z})), color, 7);
    } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(collider)) {
      const int axis = std::clamp(capsule->direction, 0, 2);
      const float radius = std::abs(capsule->radius) * std::max(as[(axis + 1) % 3], as[(axis + 2) % 3]);
      const float half = std::max(0.0f, 0.5f * std::abs(capsule->height) * as[axis] - radius);
      const glm::vec3 c = p + q * (capsule->center * s), dir = glm::mat3_cast(q)[axis];
      DrawCapsule(c - dir * half, c + dir * half, radius, color);
    } else if (auto* controller = dynamic_cast<const CharacterController*>(collider)) {
      const float radius = std::abs(controller->radius) * std::max(as.x, as.z);
      const float half = std::max(0.0f, 0.5f * std::abs(controller->height) * as.y - radius);
      const glm::vec3 c = p + q * (controller->center * s);
      DrawCapsule(c - glm::vec3(0, half, 0), c + glm::vec3(0, half, 0), radius, color);
      DrawFacing(t, radius * 2.2f, color);
    } else if (auto* mesh = dynamic_cast<const MeshCollider*>(collider)) {
      DrawTriangles(t, mesh->mesh.vertices, mesh->mesh.triangles, color);
    }
  }
  return any;
}

// Procedural meshes (vision cones, sensor wedges) as translucent surfaces; false when none shows.
// A cone turns red while its guard sees the hero.
bool DrawMesh(const engine::GameObject& object, bool translucentPass) {
  const auto* filter = object.GetComponent<engine::MeshFilter>();
  if (!filter || !filter->enabled() || !filter->mesh) return false;
  const auto* renderer = object.GetComponent<engine::Renderer>();
  if (renderer && !renderer->enabled()) return true;
  if (translucentPass) {
    const auto* attack = object.GetComponent<gameplay::FieldOFViewAttack>();
    const auto* view = object.GetComponent<gameplay::FieldOfView>();
    const bool seeing = (attack && attack->canSeePlayer) || (view && !view->visibleTargets.empty());
    const Color c = seeing ? Color(1.0f, 0.12f, 0.08f, 0.5f) : Color(1.0f, 0.95f, 0.7f, 0.32f);
    DrawTriangles(object.transform(), filter->mesh->vertices(), filter->mesh->triangles(), c);
  }
  return true;
}

// A soft dark disc on the ground under an actor, drawn over the floor without fighting it.
void DrawShadow(const engine::GameObject& object, float radius) {
  const glm::vec3 p = object.transform().position();
  engine::RaycastHit hit;
  constexpr int kActorLayers = (1 << 10) | (1 << 11) | (1 << 12);
  const float ground = engine::Physics::Raycast(p + glm::vec3(0, 0.3f, 0), glm::vec3(0, -1, 0), hit, 6.0f,
                                                ~kActorLayers, engine::QueryTriggerInteraction::Ignore)
                           ? hit.point.y
                           : 0.0f;
  const glm::vec3 at(p.x, ground + 0.01f, p.z);
  const float fade = std::clamp(1.0f - (p.y - ground) * 0.3f, 0.3f, 1.0f);  // lighter as it rises
  Shadow(at, radius, radius * 1.25f, {0.0f, 0.0f, 0.0f, 0.35f * fade}, {0.0f, 0.0f, 0.0f, 0.15f * fade});
}

// Whether the object shows as its collider boxes: solid colliders always (floors, walls), triggers
// only when content gave them a renderer to be seen by.
bool ShowsColliders(const engine::GameObject& object) {
  return object.GetComponent<engine::Renderer>() != nullptr || !object.GetComponent<engine::Collider>() ||
         !object.GetComponent<engine::Collider>()->isTrigger;
}

enum class Pass { Solid, Shadows, Translucent };

void DrawObjects(Objects objects, Pass pass, float time) {
  for (engine::GameObject* object : objects) {
    if (!object || !object->activeInHierarchy() || object->isAsset()) continue;
    if (object->GetComponentInParent<engine::Canvas>()) continue;  // UI, drawn by the overlay
    if (const Look* look = LookFor(*object)) {
      if (pass == Pass::Solid) DrawLook(*look, *object, time);
      if (pass == Pass::Shadows && CastsShadow(*look)) DrawShadow(*object, ShadowRadius(*look, *object));
      continue;
    }
    if (pass == Pass::Shadows) continue;
    const bool translucent = pass == Pass::Translucent;
    DrawMesh(*object, translucent);
    if (ShowsColliders(*object)) DrawColliders(*object, translucent);
  }
}

}  // namespace

glm::vec4 ColorFor(const engine::GameObject& object, bool trigger) {
  const std::string& tag = object.tag();
  auto has = [&](const char* word) { return tag.find(word) != std::string::npos; };
  if (tag == hushwing::kPlayerTag || tag == "CoolPlant") return {1.0f, 0.82f, 0.25f, 1.0f};
  if (has("Guard") || has("Enemy") || has("Police")) return {0.9f, 0.28f, 0.24f, 1.0f};
  if (has("Finish") || has("Exit")) return {0.3f, 0.9f, 0.45f, 1.0f};
  if (has("Coin")) return {1.0f, 0.9f, 0.1f, 1.0f};
  if (has("Key")) return {0.3f, 0.85f, 1.0f, 1.0f};
  if (has("Electr") || has("Hazard") || has("Kill")) return {0.75f, 0.4f, 1.0f, 1.0f};
  if (trigger) return {0.35f, 0.85f, 0.6f, 1.0f};
  if (tag != "Untagged" && !tag.empty()) {
    // Any other tag gets a steady colour of its own.
    const float hue = float(std::hash<std::string>{}(tag) % 360) / 60.0f;
    const float x = 1.0f - std::abs(std::fmod(hue, 2.0f) - 1.0f);
    const int sector = int(hue);
    glm::vec3 rgb = sector == 0   ? glm::vec3(1, x, 0)
                    : sector == 1 ? glm::vec3(x, 1, 0)
                    : sector == 2 ? glm::vec3(0, 1, x)
                    : sector == 3 ? glm::vec3(0, x, 1)
                    : sector == 4 ? glm::vec3(x, 0, 1)
                                  : glm::vec3(1, 0, x);
    rgb = 0.35f + 0.6f * rgb;
    return {rgb, 1.0f};
  }
  const float lift = 0.04f * float(object.layer() % 8);
  return {0.55f + lift, 0.6f + lift, 0.7f, 1.0f};
}

Happenings DrawWorld(const Camera& camera, glm::ivec2 viewport) {
  static Effects effects;
  static FrameList frame;
  static std::vector<engine::GameObject*> objects;
  static int scene = -1;
  const float time = engine::Time::time();
  engine::World::Get().CollectObjects(objects);
  if (const int now = engine::World::Get().activeSceneHandle(); now != scene) {
    effects.Clear();  // nothing carries over from the last scene, nor from the same one before a reload
    scene = now;
  }
  const Happenings happened = effects.Update(objects, time);

  const float aspect = viewport.y > 0 ? float(viewport.x) / float(viewport.y) : 1.0f;
  const glm::mat4 projection = camera.projection(aspect);
  const glm::mat4 viewProjection = projection * camera.view();
  frame.Begin(viewProjection, glm::vec4(0.52f, 0.7f, 0.82f, 1.0f));  // a pale sky behind the level
  ShapesInto(&frame);
  SizeShapesFor(viewProjection, 0.5f * float(viewport.y) * projection[1][1]);

  SetPassFlags(0);  // opaque: blending would read back every pixel it writes
  CullHiddenFaces(true);
  DrawObjects(objects, Pass::Solid, time);
  DrawShopModels(objects, time);
  CullHiddenFaces(false);
  SetPassFlags(kBlend | kNoDepthWrite | kOffset);  // shadows sit on the floor, never in it
  DrawObjects(objects, Pass::Shadows, time);
  SetPassFlags(kBlend | kNoDepthWrite);
  DrawObjects(objects, Pass::Translucent, time);
  effects.DrawWorld(objects, time);
  if (const float flash = effects.FlashAlpha(time); flash > 0.0f) ScreenWash({1.0f, 0.1f, 0.05f, flash});
  ShapesInto(nullptr);
  DrawFrame(frame, viewport);
  return happened;
}

}  // namespace hushwing::renderer
