/*
 * Turns game objects into small models built from tubes, balls and boxes, and adds short effects
 * for game events. LookFor matches an object to a row of one table by component, tag or material
 * name, and DrawLook runs that row's function, which puts its shapes between BeginModel and
 * EndModel. The function pointer also identifies the kind of object, which the shadow and effect
 * code relies on. Effects::Update compares the world with what it stored the frame before, then
 * DrawWorld and FlashAlpha read the result; all three need the same clock.
 */
#include "app/renderer/models.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "app/renderer/shapes.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "game/flow/shop.h"
#include "game/gameplay/field_of_view.h"
#include "game/gameplay/field_of_view_attack.h"
#include "game/gameplay/player_movement.h"
#include "game/gameplay/switches.h"
#include "game/shared_keys.h"

namespace hushwing::renderer {

namespace {

using engine::GameObject;

constexpr float kPi = 3.14159265f;

// The colour of the object's shown material, or of its "Model" child's; `fallback` when neither has one.
Color MaterialColor(const GameObject& object, Color fallback) {
  // The object's own renderer wins if it has a material. The emptiness checks come before
  // sharedMaterial() is read, and a renderer without materials falls through to the next choice.
  const auto* own = object.GetComponent<engine::Renderer>();
  if (own && !own->materials.empty()) return own->sharedMaterial().color;
  if (const engine::Transform* model = object.transform().Find("Model"))
    if (const auto* r = model->gameObject().GetComponent<engine::Renderer>(); r && !r->materials.empty())
      return r->sharedMaterial().color;
  return fallback;
}

// The "Model" child's scale, which the game's animator reactions squash and stretch.
glm::vec3 ModelScale(const GameObject& object) {
  const engine::Transform* model = object.transform().Find("Model");
  return model ? model->localScale() : glm::vec3(1.0f);
}

// Only the turn about the vertical axis: models stand upright whatever their object does.
glm::quat Yaw(const GameObject& object) {
  glm::vec3 f = object.transform().forward();
  f.y = 0.0f;
  // An object looking straight up or down has no heading, and normalising a zero vector would give
  // NaN, so it gets no turn.
  if (glm::length(f) < 1e-4f) return glm::quat(1, 0, 0, 0);
  f = glm::normalize(f);
  // The models are built facing +z. Forward (0, 0, 1) gives an angle of 0, and (1, 0, 0) gives 90
  // degrees.
  return glm::angleAxis(std::atan2(f.x, f.z), glm::vec3(0, 1, 0));
}

// The height of the ground under `p`: the first solid surface below, or 0 when there is none.
float GroundBelow(glm::vec3 p) {
  constexpr int kActorLayers = (1 << 10) | (1 << 11) | (1 << 12);  // hero, hazards, disguise
  engine::RaycastHit hit;
  // The ray starts 0.3 above the point, so a surface level with it or slightly higher is still
  // found, and its length of 6 reaches 5.7 below. Actor layers are masked out so that the hero or
  // a hazard is not taken for ground, and triggers are ignored.
  if (engine::Physics::Raycast(p + glm::vec3(0, 0.3f, 0), glm::vec3(0, -1, 0), hit, 6.0f, ~kActorLayers,
                               engine::QueryTriggerInteraction::Ignore))
    return hit.point.y;
  return 0.0f;
}

// Opens a model standing on the ground under the object, whatever the height of the object's
// origin: an origin 1.0 above a floor at 0 still puts the model at 0. The caller has to close it
// with EndModel.
void Begin(const GameObject& object, float lift = 0.0f, glm::vec3 scale = glm::vec3(1.0f)) {
  glm::vec3 p = object.transform().position();
  p.y = GroundBelow(p) + lift;
  BeginModel(p, Yaw(object), scale);
}

const Color kBlack{0.08f, 0.08f, 0.1f, 1.0f};
const Color kWhite{0.97f, 0.97f, 0.95f, 1.0f};
const Color kBeak{1.0f, 0.55f, 0.12f, 1.0f};

// The shop's birds share one body; each index adds its own touch on top of its feather colour.
void DrawBirdBody(Color feathers, int variant, float time, bool moving) {
  // The hop is the absolute value of a sine at 12 rad/s and the flap a full sine at 24, so both
  // repeat every 0.26 s or so and stay in step, one wing beat to each hop.
  const float hop = moving ? std::abs(std::sin(time * 12.0f)) * 0.06f : 0.0f;
  const float flap = moving ? std::sin(time * 24.0f) * 0.25f : 0.0f;
  // Added to the body parts but not to the legs, so the feet stay on the ground while the rest
  // hops.
  const glm::vec3 up(0.0f, hop, 0.0f);
  const Color belly = glm::mix(feathers, kWhite, 0.55f);
  Tube({-0.08f, 0.0f, 0.0f}, {-0.08f, 0.16f, 0.0f}, 0.025f, 0.025f, kBeak, 6);  // legs
  Tube({0.08f, 0.0f, 0.0f}, {0.08f, 0.16f, 0.0f}, 0.025f, 0.025f, kBeak, 6);
  Ball(up + glm::vec3(0, 0.42f, 0), {0.3f, 0.28f, 0.32f}, feathers, 12);
  Ball(up + glm::vec3(0, 0.36f, 0.12f), {0.22f, 0.2f, 0.2f}, belly, 10);
  Ball(up + glm::vec3(0, 0.72f, 0.1f), {0.2f, 0.19f, 0.2f}, feathers, 12);  // head
  for (float side : {-1.0f, 1.0f}) {
    Ball(up + glm::vec3(side * 0.09f, 0.76f, 0.27f), {0.045f, 0.055f, 0.03f}, kWhite, 6);
    Ball(up + glm::vec3(side * 0.09f, 0.76f, 0.295f), {0.025f, 0.03f, 0.015f}, kBlack, 5);
    // Wings flap while the bird runs.
    const glm::vec3 wing = up + glm::vec3(side * 0.29f, 0.46f + flap * 0.2f, -0.02f);
    Ball(wing, {0.06f, 0.16f + std::abs(flap) * 0.1f, 0.2f}, feathers * glm::vec4(0.8f, 0.8f, 0.8f, 1.0f), 8);
  }
  // An end radius of 0 closes the tube to a point, which makes the beak a cone. The crest, horns
  // and gate spikes use the same trick.
  Tube(up + glm::vec3(0, 0.7f, 0.26f), up + glm::vec3(0, 0.68f, 0.42f), 0.07f, 0.0f, kBeak, 10);
  Tube(up + glm::vec3(0, 0.38f, -0.25f), up + glm::vec3(0, 0.5f, -0.45f), 0.1f, 0.02f, feathers, 8);  // tail
  // The accessories repeat every five birds while the feather table has ten colours. Birds 2 and 7
  // both wear the top hat, in different colours; birds 0 and 5 have no extra.
  switch (variant % 5) {
    case 1:  // a crest
      for (int k = 0; k < 3; ++k)
        Tube(up + glm::vec3(0, 0.86f, 0.08f - 0.06f * float(k)),
             up + glm::vec3(0, 1.02f - 0.03f * float(k), 0.02f - 0.1f * float(k)), 0.035f, 0.0f,
             glm::mix(feathers, kBeak, 0.5f), 6);
      break;
    case 2:  // a top hat
      Tube(up + glm::vec3(0, 0.86f, 0.08f), up + glm::vec3(0, 0.88f, 0.08f), 0.2f, 0.2f, kBlack, 16);
      Tube(up + glm::vec3(0, 0.88f, 0.08f), up + glm::vec3(0, 1.1f, 0.08f), 0.12f, 0.12f, kBlack, 16);
      Tube(up + glm::vec3(0, 0.9f, 0.08f), up + glm::vec3(0, 0.94f, 0.08f), 0.125f, 0.125f, {0.8f, 0.1f, 0.15f, 1}, 16);
      break;
    case 3:  // a bow tie
      // Each half is a cone with its tip at the middle, so the two points meet as the knot.
      for (float side : {-1.0f, 1.0f})
        Tube(up + glm::vec3(0, 0.55f, 0.26f), up + glm::vec3(side * 0.12f, 0.55f, 0.24f), 0.0f, 0.06f,
             {0.9f, 0.2f, 0.5f, 1}, 8);
      break;
    case 4:  // sunglasses
      Box(up + glm::vec3(0, 0.77f, 0.3f), {0.15f, 0.035f, 0.02f}, kBlack);
      break;
    default: break;
  }
}

// Stars circling over a caught hero's head, standing at `feet`.
void DrawDizzy(glm::vec3 feet, float time) {
  for (int k = 0; k < 3; ++k) {
    // 2.094 is about a third of a full turn in radians, which spaces the three stars evenly on the
    // circle.
    const float a = time * 4.0f + 2.094f * float(k);
    BeginModel(feet + glm::vec3(0.45f * std::cos(a), 1.4f, 0.45f * std::sin(a)), glm::angleAxis(a, glm::vec3(0, 1, 0)),
               glm::vec3(0.13f));
    const Color star{1.0f, 1.0f, 0.55f, 1.0f};
    // Box takes half sizes, and the model's scale of 0.13 shrinks these unit shapes. Two crossed
    // bars make the star.
    Box({0, 0, 0}, {1.0f, 0.3f, 0.3f}, star);
    Box({0, 0, 0}, {0.3f, 1.0f, 0.3f}, star);
    EndModel();
  }
}

// The shop's feather colours by bird, for models that have no material of their own.
constexpr Color kFeathers[] = {{0.95f, 0.8f, 0.2f, 1},  {0.95f, 0.55f, 0.2f, 1}, {0.9f, 0.35f, 0.35f, 1},
                               {0.55f, 0.8f, 0.95f, 1}, {0.6f, 0.45f, 0.85f, 1}, {0.95f, 0.95f, 0.9f, 1},
                               {0.1f, 0.6f, 0.6f, 1},   {0.85f, 0.5f, 0.75f, 1}, {0.35f, 0.35f, 0.4f, 1},
                               {0.9f, 0.7f, 0.55f, 1}};

}  // namespace

// Wraps around the table, so bird 12 gets the colour of bird 2. The cast to size_t makes a
// negative index large and positive, so the remainder still lands inside the table.
Color FeathersOf(int index) { return kFeathers[size_t(index) % std::size(kFeathers)]; }

namespace {

// The bird in its plant disguise: its models are switched off and the plant under it shows.
bool Disguised(const GameObject& bird) {
  if (const auto* chooser = bird.GetComponent<flow::ChickSelector>()) {
    // The bird counts as disguised when its selected chick exists but is inactive. With no
    // chooser, an index outside the list or an empty slot, the answer is false and the bird is
    // drawn.
    const int i = chooser->currentChickIndex;
    if (i >= 0 && size_t(i) < chooser->chicks.size())
      if (const GameObject* chick = chooser->chicks[size_t(i)].get()) return !chick->activeInHierarchy();
  }
  return false;
}

void DrawBird(const GameObject& object, float time) {
  // ShadowRadius makes the same check, so the body and its blob shadow vanish together.
  if (Disguised(object)) return;
  int variant = 0;
  Color feathers = MaterialColor(object, FeathersOf(0));
  if (const auto* chooser = object.GetComponent<flow::ChickSelector>()) {
    // A valid chick decides both the accessory and the colour. Otherwise the bird stays variant 0
    // with the object's own material colour.
    const int i = chooser->currentChickIndex;
    if (i >= 0 && size_t(i) < chooser->chicks.size())
      if (const GameObject* chick = chooser->chicks[size_t(i)].get()) {
        variant = i;
        feathers = MaterialColor(*chick, FeathersOf(i));
      }
  }
  // The running animation follows the current gamepad stick and not the bird's speed. Only its
  // length is used, with a dead zone of 0.1 further down.
  const glm::vec3 stick = glm::vec3(engine::Gamepad::current().leftStick(), 0.0f);
  glm::vec3 p = object.transform().position();
  float base = p.y;
  // Puts the feet at the bottom of the controller's capsule: an origin at 1.0 with centre 0 and
  // height 2 gives 0. Unlike Begin, this doesn't snap to the ground, so the bird keeps its height
  // when it is off the floor.
  if (const auto* controller = object.GetComponent<engine::CharacterController>())
    base = p.y + controller->center.y - 0.5f * controller->height;
  p.y = base;
  const bool caught = HeroCaught(object);
  BeginModel(p, Yaw(object), ModelScale(object) * 1.35f);
  DrawBirdBody(feathers, variant, time, !caught && glm::length(stick) > 0.1f);
  EndModel();
  if (caught) DrawDizzy(p, time);  // in world units over the head, not turned with the model
}

// The time parameter is unnamed because the plant doesn't move; it remains in the signature so
// that the function fits Look::draw.
void DrawPlant(const GameObject& object, float) {
  Begin(object, 0.0f, ModelScale(object));
  const Color pot{0.72f, 0.38f, 0.22f, 1.0f}, leaves = MaterialColor(object, {0.2f, 0.7f, 0.25f, 1.0f});
  Tube({0, 0, 0}, {0, 0.4f, 0}, 0.22f, 0.3f, pot, 16);
  Ball({0, 0.6f, 0}, {0.3f, 0.3f, 0.3f}, leaves, 10);
  // Multiplying the leaf colour by 1.1 or 0.85 lightens or darkens the clump, so the three balls
  // stay distinct.
  Ball({0.18f, 0.8f, 0.05f}, {0.2f, 0.22f, 0.2f}, leaves * glm::vec4(1.1f, 1.1f, 1.1f, 1), 8);
  Ball({-0.15f, 0.85f, -0.05f}, {0.22f, 0.25f, 0.22f}, leaves * glm::vec4(0.85f, 0.85f, 0.85f, 1), 8);
  EndModel();
}

// A guard in a dark uniform and peaked cap, with a torch in front; it looks where its cone points.
void DrawGuard(const GameObject& object, float time) {
  Begin(object, 0.0f, ModelScale(object));
  const Color uniform{0.16f, 0.22f, 0.42f, 1.0f}, trousers{0.12f, 0.14f, 0.22f, 1.0f};
  const Color skin{0.96f, 0.76f, 0.6f, 1.0f}, badge{1.0f, 0.85f, 0.2f, 1.0f};
  // A slow swing of up to 0.02 units, applied to the lower end of both arms.
  const float sway = std::sin(time * 3.0f) * 0.02f;
  for (float side : {-1.0f, 1.0f}) {
    Box({side * 0.14f, 0.38f, 0.0f}, {0.11f, 0.38f, 0.12f}, trousers);
    Box({side * 0.14f, 0.04f, 0.05f}, {0.12f, 0.05f, 0.17f}, kBlack);  // shoes
    Tube({side * 0.38f, 1.32f, 0.0f}, {side * 0.42f, 0.88f, 0.12f + sway}, 0.09f, 0.08f, uniform, 10);
  }
  Box({0, 1.08f, 0}, {0.32f, 0.32f, 0.18f}, uniform);
  Box({0, 0.8f, 0}, {0.33f, 0.05f, 0.19f}, kBlack);  // belt
  Box({0.16f, 1.22f, 0.185f}, {0.05f, 0.06f, 0.01f}, badge);
  Ball({0, 1.62f, 0}, {0.22f, 0.24f, 0.22f}, skin, 12);
  for (float side : {-1.0f, 1.0f}) Ball({side * 0.08f, 1.66f, 0.2f}, {0.035f, 0.04f, 0.02f}, kBlack, 5);
  Ball({0, 1.6f, 0.22f}, {0.045f, 0.05f, 0.05f}, skin * glm::vec4(0.92f, 0.85f, 0.85f, 1), 6);
  Tube({0, 1.76f, 0}, {0, 1.92f, 0}, 0.24f, 0.25f, uniform, 16);  // cap
  Box({0, 1.77f, 0.26f}, {0.2f, 0.02f, 0.1f}, kBlack);            // visor
  Box({0, 1.86f, 0.245f}, {0.05f, 0.04f, 0.01f}, badge);
  Tube({0.42f, 0.9f, 0.2f}, {0.42f, 0.92f, 0.42f}, 0.05f, 0.07f, {0.3f, 0.3f, 0.32f, 1}, 8);  // torch
  EndModel();
}

void DrawCoin(const GameObject& object, float time) {
  const glm::vec3 at = object.transform().position();
  // The x position shifts the phase of the bob, and x and z shift the spin below, so a row of
  // coins moves as a wave and not in lockstep.
  const glm::vec3 p = at + glm::vec3(0, 0.08f * std::sin(time * 3.0f + at.x), 0);
  const float spin = time * 2.5f + p.x * 0.7f + p.z * 0.3f;
  const Color gold = MaterialColor(object, {1.0f, 0.8f, 0.15f, 1.0f});
  BeginModel(p, glm::angleAxis(spin, glm::vec3(0, 1, 0)));
  Tube({0, 0, -0.04f}, {0, 0, 0.04f}, 0.3f, 0.3f, gold, 20);
  // The inner disc is 0.01 thicker on each side than the outer one, so its faces stand proud and
  // don't coincide with those behind them.
  Tube({0, 0, -0.05f}, {0, 0, 0.05f}, 0.2f, 0.2f, glm::mix(gold, kWhite, 0.3f), 16);
  EndModel();
}

void DrawKey(const GameObject& object, float time) {
  const glm::vec3 p = object.transform().position() + glm::vec3(0, 0.1f + 0.08f * std::sin(time * 2.5f), 0);
  const Color metal{0.3f, 0.85f, 1.0f, 1.0f};
  BeginModel(p, glm::angleAxis(time * 1.8f, glm::vec3(0, 1, 0)));
  for (int k = 0; k < 10; ++k) {  // the bow: a ring of beads
    // The ring is centred at height 0.18 with radius 0.12, so its lowest point is 0.06, where the
    // shaft begins.
    const float a = 2 * kPi * float(k) / 10.0f;
    Ball({0.0f, 0.18f + 0.12f * std::sin(a), 0.12f * std::cos(a)}, glm::vec3(0.05f), metal, 6);
  }
  Tube({0, 0.06f, 0}, {0, -0.34f, 0}, 0.04f, 0.04f, metal, 8);
  Box({0, -0.26f, 0.07f}, {0.03f, 0.03f, 0.06f}, metal);
  Box({0, -0.16f, 0.06f}, {0.03f, 0.03f, 0.05f}, metal);
  EndModel();
}

// The box the gate's collider covers, as iron bars between two rails.
void DrawGate(const GameObject& object, float) {
  const auto* box = object.GetComponent<engine::BoxCollider>();
  // The box is measured in world units, so the model itself is opened without a scale. abs()
  // covers mirrored objects with a negative scale, and a gate without a collider gets a 3 by 2 by
  // 0.3 box.
  const glm::vec3 size = box ? glm::abs(box->size) * glm::abs(object.transform().lossyScale()) : glm::vec3(3, 2, 0.3f);
  const glm::vec3 c = box ? box->center : glm::vec3(0.0f);
  BeginModel(object.transform().TransformPoint(c), Yaw(object));
  const Color iron{0.36f, 0.36f, 0.42f, 1.0f}, lock{1.0f, 0.8f, 0.2f, 1.0f};
  // The bars are laid out along the longer horizontal side. `along` maps a distance on that side
  // and a height to a point, so the rest of the code needn't know which axis it is.
  const bool wide = size.x >= size.z;
  const float length = wide ? size.x : size.z, h = size.y * 0.5f;
  auto along = [&](float t, float y) { return wide ? glm::vec3(t, y, 0) : glm::vec3(0, y, t); };
  for (float y : {-h + 0.12f, h - 0.12f}) {
    const glm::vec3 half = wide ? glm::vec3(length * 0.5f, 0.07f, 0.08f) : glm::vec3(0.08f, 0.07f, length * 0.5f);
    Box(along(0, y), half, iron);
  }
  // One gap for every 0.35 units, with at least three. A length of 3 gives 8 gaps, and since the
  // loop includes both ends, 9 bars spaced 0.375 apart.
  const int bars = std::max(3, int(length / 0.35f));
  for (int k = 0; k <= bars; ++k) {
    const float t = -length * 0.5f + length * float(k) / float(bars);
    Tube(along(t, -h), along(t, h + 0.12f), 0.04f, 0.04f, iron, 8);
    Tube(along(t, h + 0.12f), along(t, h + 0.26f), 0.05f, 0.0f, iron, 8);  // spikes on top
  }
  Box(along(0, 0), glm::vec3(0.16f, 0.2f, 0.16f), lock);
  EndModel();
}

void DrawLever(const GameObject& object, float) {
  Begin(object);
  const Color base{0.35f, 0.35f, 0.38f, 1.0f}, knob = MaterialColor(object, {0.2f, 0.8f, 0.3f, 1.0f});
  Box({0, 0.06f, 0}, {0.35f, 0.06f, 0.25f}, base);
  Tube({0, 0.1f, 0}, {0.0f, 0.7f, 0.25f}, 0.04f, 0.04f, {0.7f, 0.7f, 0.72f, 1}, 8);
  Ball({0.0f, 0.72f, 0.26f}, glm::vec3(0.1f), knob, 8);
  EndModel();
}

// A round pressure pad that sinks when the game's animator moves it down.
void DrawPad(const GameObject& object, float) {
  // Uses the object's own height and not the ground's, as Begin would; otherwise the pad's
  // movement would not show.
  const glm::vec3 p = object.transform().position();
  BeginModel(p, Yaw(object));
  const Color rim{0.32f, 0.32f, 0.36f, 1.0f}, top = MaterialColor(object, {0.95f, 0.55f, 0.15f, 1.0f});
  Tube({0, 0, 0}, {0, 0.06f, 0}, 0.5f, 0.5f, rim, 24);
  Tube({0, 0.06f, 0}, {0, 0.14f, 0}, 0.38f, 0.36f, top, 24);
  EndModel();
}

void DrawTeleport(const GameObject& object, float time) {
  const glm::vec3 p = object.transform().position();
  const Color glow = MaterialColor(object, {0.6f, 0.3f, 0.9f, 1.0f});
  BeginModel(p, glm::angleAxis(time * 1.5f, glm::vec3(0, 1, 0)));
  Tube({0, 0, 0}, {0, 0.08f, 0}, 0.75f, 0.72f, {0.25f, 0.22f, 0.3f, 1}, 28);
  Tube({0, 0.08f, 0}, {0, 0.1f, 0}, 0.6f, 0.6f, glow, 28);
  for (int k = 0; k < 6; ++k) {  // runes around the rim
    // Six runes at 60 degree steps, at radius 0.66, so their centres lie between the glowing disc
    // (0.6) and the plate's edge (0.72).
    const float a = 2 * kPi * float(k) / 6.0f;
    Box({0.66f * std::cos(a), 0.12f, 0.66f * std::sin(a)}, glm::vec3(0.06f, 0.04f, 0.06f),
        glm::mix(glow, kWhite, 0.5f));
  }
  EndModel();
}

// A dark metal plate over the trigger's area with blue-white arcs that flicker across it.
void DrawShockFloor(const GameObject& object, float time) {
  const auto* box = object.GetComponent<engine::BoxCollider>();
  const glm::vec3 size = box ? glm::abs(box->size) * glm::abs(object.transform().lossyScale()) : glm::vec3(2, 0.2f, 2);
  const glm::vec3 p = object.transform().position();
  BeginModel(p, Yaw(object));
  const float hx = size.x * 0.5f, hz = size.z * 0.5f;
  Box({0, 0.03f, 0}, {hx, 0.03f, hz}, {0.18f, 0.2f, 0.24f, 1});
  Box({0, 0.035f, 0}, {hx * 0.92f, 0.03f, hz * 0.92f}, {0.1f, 0.2f, 0.35f, 1});
  // Hazard stripes on the border.
  for (int k = 0; k < int(size.x * 2.0f); ++k) {
    // Two stripes per unit, each centred in its half-unit slot: a width of 2 puts them at -0.75,
    // -0.25, 0.25 and 0.75.
    const float x = -hx + (float(k) + 0.5f) * 0.5f;
    for (float z : {-hz, hz}) Box({x, 0.04f, z}, {0.12f, 0.03f, 0.06f}, {1.0f, 0.8f, 0.1f, 1});
  }
  // Time is cut into steps of 1/14 s. The arcs keep their shape within a step and jump at the
  // next, which gives the flicker.
  const int frame = int(time * 14.0f);
  for (int arc = 0; arc < 3; ++arc) {
    glm::vec3 points[9];
    Color colors[9];
    // Places the three arcs at -0.8, 0 and 0.8 of the half depth.
    const float z0 = -hz * 0.8f + float(arc) * hz * 0.8f;
    for (int k = 0; k <= 8; ++k) {
      // The jitter is computed from the step, arc and point numbers, so it needs no stored random
      // state and the same time draws the same arcs.
      const unsigned seed = unsigned(frame * 131 + arc * 17 + k * 7);
      // Unsigned multiplication wraps by definition, and the top byte becomes a value from -0.5 to
      // 0.5. Halved below, it moves a point by at most 0.25 across the floor.
      const float jitter = float((seed * 2654435761u) >> 24) / 255.0f - 0.5f;
      const float bright = 0.7f + 0.3f * float(((seed * 40503u) >> 8) & 1);
      colors[k] = Color(0.6f * bright, 0.9f * bright, 1.0f, 1.0f);
      // Nine points run from -0.9 to 0.9 of the half width, since 8 steps of 0.225 make 1.8.
      points[k] = glm::vec3(-hx * 0.9f + float(k) * hx * 0.225f, 0.08f, z0 + jitter * 0.5f);
    }
    LineStrip(points, colors);
  }
  EndModel();
}

// A car filling its collider's box: body, cabin with dark windows, wheels and headlights.
void DrawCar(const GameObject& object, float time) {
  const auto* box = object.GetComponent<engine::BoxCollider>();
  const glm::vec3 size = box ? glm::abs(box->size) * glm::abs(object.transform().lossyScale()) : glm::vec3(1, 1, 2);
  glm::vec3 p = object.transform().TransformPoint(box ? box->center : glm::vec3(0.0f));
  // Drops from the centre of the collider to its underside, because the car is modelled from the
  // wheels up.
  p.y -= size.y * 0.5f;
  // The car is modelled about 1 wide, 1 high and 2 long, so dividing by that gives the stretch: a
  // collider of 2 by 1.5 by 4 scales it by 2, 1.5 and 2.
  BeginModel(p, Yaw(object), size / glm::vec3(1.0f, 1.0f, 2.0f));
  const Color paint = MaterialColor(object, {0.9f, 0.15f, 0.12f, 1.0f}), glass{0.2f, 0.3f, 0.45f, 1.0f};
  Box({0, 0.38f, 0}, {0.5f, 0.2f, 1.0f}, paint);
  Box({0, 0.72f, -0.1f}, {0.42f, 0.16f, 0.52f}, paint);
  // Slightly wider than the cabin but lower and shorter, so the glass shows on the sides and stays
  // hidden inside elsewhere.
  Box({0, 0.72f, -0.1f}, {0.43f, 0.12f, 0.45f}, glass);
  for (float side : {-1.0f, 1.0f}) {
    for (float z : {-0.62f, 0.62f}) Tube({side * 0.44f, 0.2f, z}, {side * 0.56f, 0.2f, z}, 0.2f, 0.2f, kBlack, 14);
    Box({side * 0.32f, 0.42f, 1.0f}, {0.1f, 0.06f, 0.02f}, {1.0f, 0.95f, 0.6f, 1});
    Box({side * 0.32f, 0.42f, -1.0f}, {0.1f, 0.05f, 0.02f}, {0.9f, 0.1f, 0.1f, 1});
  }
  (void)time;
  EndModel();
}

// A round horned creature with big eyes.
void DrawEnemy(const GameObject& object, float time) {
  Begin(object, 0.0f, ModelScale(object));
  const Color skin = MaterialColor(object, {0.8f, 0.2f, 0.6f, 1.0f});
  // The bob lifts the body, face and horns; the feet leave it out and stay on the ground.
  const float bob = std::abs(std::sin(time * 4.0f)) * 0.05f;
  Ball({0, 0.45f + bob, 0}, {0.42f, 0.4f, 0.4f}, skin, 12);
  for (float side : {-1.0f, 1.0f}) {
    Tube({side * 0.2f, 0.75f + bob, 0}, {side * 0.32f, 1.05f + bob, -0.05f}, 0.08f, 0.0f, kWhite, 8);
    Ball({side * 0.15f, 0.58f + bob, 0.33f}, {0.11f, 0.12f, 0.06f}, kWhite, 8);
    Ball({side * 0.15f, 0.58f + bob, 0.38f}, {0.05f, 0.06f, 0.03f}, kBlack, 6);
    Ball({side * 0.25f, 0.05f, 0.05f}, {0.13f, 0.06f, 0.18f}, skin * glm::vec4(0.7f, 0.7f, 0.7f, 1), 6);
  }
  Box({0, 0.34f + bob, 0.37f}, {0.14f, 0.025f, 0.02f}, kBlack);  // mouth
  EndModel();
}

// The exit: a green pad with an arch over it and a flag that waves.
void DrawExit(const GameObject& object, float time) {
  Begin(object);
  const Color green{0.25f, 0.85f, 0.4f, 1.0f}, post{0.95f, 0.95f, 0.9f, 1.0f};
  Tube({0, 0, 0}, {0, 0.06f, 0}, 1.1f, 1.1f, glm::mix(green, kWhite, 0.2f), 32);
  for (float side : {-1.0f, 1.0f}) Tube({side * 1.0f, 0, 0}, {side * 1.0f, 2.2f, 0}, 0.08f, 0.08f, post, 10);
  Box({0, 2.25f, 0}, {1.15f, 0.12f, 0.1f}, green);
  const float wave = std::sin(time * 5.0f) * 0.1f;
  Box({0, 2.6f, 0}, {0.02f, 0.3f, 0.02f}, post);
  Box({0.25f, 2.75f, wave}, {0.24f, 0.14f, 0.02f}, {1.0f, 0.3f, 0.25f, 1});
  EndModel();
}

// A few twinkling four-point stars around the object.
void DrawSparkle(const GameObject& object, float time) {
  const glm::vec3 p = object.transform().position();
  const Color c = MaterialColor(object, {1.0f, 0.95f, 0.4f, 1.0f});
  for (int k = 0; k < 6; ++k) {
    // The six stars circle at one of three radii, 0.3, 0.55 or 0.8, picked by k % 3.
    const float a = float(k) * 1.9f + time * 1.3f, r = 0.3f + 0.25f * float(k % 3);
    // Runs from 0 to 1 with a different phase for each star, which makes the scale below vary
    // between 0.05 and 0.15.
    const float twinkle = 0.5f + 0.5f * std::sin(time * 9.0f + float(k) * 2.1f);
    const glm::vec3 at =
        p + glm::vec3(std::cos(a) * r, 0.4f + 0.3f * float(k % 2) + 0.2f * std::sin(a), std::sin(a) * r);
    BeginModel(at, glm::angleAxis(time * 3.0f + float(k), glm::vec3(0, 1, 0)), glm::vec3(0.05f + 0.1f * twinkle));
    Box({0, 0, 0}, {1.0f, 0.15f, 0.15f}, c);
    Box({0, 0, 0}, {0.15f, 1.0f, 0.15f}, c);
    Box({0, 0, 0}, {0.15f, 0.15f, 1.0f}, c);
    EndModel();
  }
}

// A spinning gem on a post, pointing the way its object faces.
void DrawMarker(const GameObject& object, float time) {
  const glm::vec3 p = object.transform().position();
  BeginModel(glm::vec3(p.x, GroundBelow(p), p.z), Yaw(object));
  const Color gem = MaterialColor(object, {0.3f, 0.8f, 0.9f, 1.0f});
  Tube({0, 0, 0}, {0, 0.05f, 0}, 0.6f, 0.6f, {0.85f, 0.85f, 0.9f, 1}, 24);
  const float bob = 0.1f * std::sin(time * 2.0f);
  // The gem is two six-sided cones joined at their wide ends, both of radius 0.35 at height 1.0.
  // Both take the same bob, or a gap would open between them.
  Tube({0, 0.5f + bob, 0}, {0, 1.0f + bob, 0}, 0.0f, 0.35f, gem, 6);
  Tube({0, 1.0f + bob, 0}, {0, 1.25f + bob, 0}, 0.35f, 0.0f, glm::mix(gem, kWhite, 0.4f), 6);
  Tube({0, 0.9f + bob, 0.3f}, {0, 0.9f + bob, 0.8f}, 0.12f, 0.0f, {1.0f, 0.5f, 0.2f, 1}, 10);
  EndModel();
}

}  // namespace

// One table row, tying a name to a drawing function and a shadow size. Effects::Update and
// ShadowRadius compare `draw` to tell kinds apart, so giving a row another function also changes
// its bursts and shadow handling.
struct Look {
  const char* name;  // a component type, or "tag:T", or "material:M"
  void (*draw)(const GameObject&, float);
  float shadow;  // blob radius; 0 for none
};

namespace {

// First match wins: components in this order, then tags, then material names.
const Look kLooks[] = {
    {"PlayerController", DrawBird, 0.4f},
    {"Player_Adv", DrawBird, 0.4f},
    {"PlantController", DrawPlant, 0.4f},
    {"Guard", DrawGuard, 0.55f},
    {"Guard_Static", DrawGuard, 0.55f},
    {"Sw_Enemy", DrawEnemy, 0.5f},
    {"Coin", DrawCoin, 0.3f},
    {"CoinBonus", DrawCoin, 0.3f},
    {"MysKey", DrawKey, 0.25f},
    {"Sw_Key_Collect", DrawKey, 0.25f},
    {"Plant_Key", DrawKey, 0.25f},
    {"Sw_Gate", DrawGate, 0.0f},
    {"Switch", DrawLever, 0.0f},
    {"SwitchKey", DrawLever, 0.0f},
    {"Sw_Power_Button", DrawLever, 0.0f},
    {"Sw_Button", DrawPad, 0.0f},
    {"Sw_Car", DrawPad, 0.0f},
    {"Teleport", DrawTeleport, 0.0f},
    {"SW_ShockDeath", DrawShockFloor, 0.0f},
    {"Sw_Next", DrawExit, 0.0f},
    {"BonusLvl_Exit", DrawExit, 0.0f},
    {"Sw_nextBonus", DrawExit, 0.0f},
    {"DemoSpinner", DrawMarker, 0.5f},
    {"tag:CarHere", DrawCar, 0.9f},
    {"tag:Baby", DrawEnemy, 0.5f},
    {"tag:CoolPlant", DrawPlant, 0.4f},
    {"tag:Key", DrawKey, 0.25f},
    {"material:Bars", DrawGate, 0.0f},
    {"material:Sparkle", DrawSparkle, 0.0f},
};

const Look* Find(std::string_view name) {
  for (const Look& look : kLooks)
    if (name == look.name) return &look;
  return nullptr;
}

const Look* FindPrefixed(std::string_view prefix, std::string_view value) {
  for (const Look& look : kLooks) {
    const std::string_view n = look.name;
    // Compares the two parts in place, without building a joined string for each object. The
    // length check rules out longer names: "tag:Key" needs exactly 4 + 3 characters.
    if (n.size() == prefix.size() + value.size() && n.starts_with(prefix) && n.substr(prefix.size()) == value)
      return &look;
  }
  return nullptr;
}

}  // namespace

const Look* LookFor(const GameObject& object) {
  const Look* best = nullptr;
  for (const auto& c : object.components()) {
    const Look* look = Find(c->typeName());
    // Both pointers lead into kLooks, so the lower address is the earlier row. An object holding a
    // Coin and a Guard is drawn as a guard, whichever component comes first on it.
    if (look && (!best || look < best)) best = look;
  }
  if (best) return best;
  // Tags and then materials are tried when no component matched, so a component row takes
  // precedence over both.
  if (const Look* look = FindPrefixed("tag:", object.tag())) return look;
  if (const auto* r = object.GetComponent<engine::Renderer>(); r && !r->materials.empty())
    return FindPrefixed("material:", r->sharedMaterial().name);
  return nullptr;
}

void DrawShopModels(Objects objects, float time) {
  for (GameObject* o : objects) {
    // Null and inactive objects give a null shop here, so one check below skips them along with
    // objects that have no ShopManager.
    const auto* shop = o && o->activeInHierarchy() ? o->GetComponent<flow::ShopManager>() : nullptr;
    if (!shop) continue;
    for (size_t i = 0; i < shop->chickModels.size(); ++i) {
      const GameObject* model = shop->chickModels[i].get();
      if (!model || !model->activeInHierarchy()) continue;
      // On a round stand, turning a little to and fro to show itself off, facing the camera.
      const glm::vec3 at = model->transform().position();
      BeginModel(at, glm::quat(1, 0, 0, 0));
      Tube({0, 0, 0}, {0, 0.35f, 0}, 1.0f, 0.92f, {0.92f, 0.9f, 0.95f, 1}, 40);
      Tube({0, 0.35f, 0}, {0, 0.4f, 0}, 0.92f, 0.88f, {0.95f, 0.75f, 0.3f, 1}, 40);
      EndModel();
      // Half a turn points the bird's front, +z, towards -z, and the sine swings it 0.5 radians
      // (about 29 degrees) to either side.
      const float turn = kPi + 0.5f * std::sin(time * 1.2f);
      // Raised by 0.4, the height of the stand's top, and drawn at twice the size in its standing
      // pose.
      BeginModel(at + glm::vec3(0, 0.4f, 0), glm::angleAxis(turn, glm::vec3(0, 1, 0)), glm::vec3(2.0f));
      DrawBirdBody(MaterialColor(*model, FeathersOf(int(i))), int(i), time, false);
      EndModel();
    }
  }
}

bool VictoryShown() {
  for (const char* name : {"VictoryPanel", "BonusPanel"}) {
    const GameObject* panel = engine::World::Get().FindGameObject(name);
    if (!panel) continue;
    const engine::Transform& t = panel->transform();
    // The panel's own state isn't looked at: it counts as shown when one of its direct children is
    // switched on.
    for (int i = 0; i < t.childCount(); ++i)
      if (t.GetChild(i).gameObject().activeSelf()) return true;
  }
  return false;
}

// Being caught is read from the tag: a hero with neither the player tag nor the plant disguise's
// tag is caught, unless a victory or bonus panel is up. Code that changes the hero's tag therefore
// affects the dizzy stars and the flash.
bool HeroCaught(const GameObject& hero) {
  return hero.tag() != hushwing::kPlayerTag && hero.tag() != "CoolPlant" && !VictoryShown();
}

bool CastsShadow(const Look& look) { return look.shadow > 0.0f; }

float ShadowRadius(const Look& look, const GameObject& object) {
  if (look.draw == DrawBird && Disguised(object)) return 0.0f;  // the plant casts its own
  const glm::vec3 s = glm::abs(object.transform().lossyScale());
  // The wider horizontal scale sets the blob: a guard at 0.55 scaled by 2 in x and 1 in z gets
  // 1.1. Height plays no part.
  return look.shadow * std::max(s.x, s.z);
}

void DrawLook(const Look& look, const GameObject& object, float time) { look.draw(object, time); }

// ---- effects ----

void Effects::Clear() {
  // Forgetting the watched objects matters most when a scene is replaced: left in place,
  // everything that went with it would count as taken on the next Update. The far-off flash start
  // keeps FlashAlpha at 0 on a clock that begins near 0.
  for (Burst& b : bursts_) b = Burst{};
  watchedCount_ = 0;
  seen_ = false;
  caught_ = false;
  flashStart_ = -100.0f;
}

namespace {

unsigned long long Key(engine::ObjectId id) {
  // Packs the generation into the upper 32 bits and the index into the lower: generation 2, index
  // 5 becomes 0x0000000200000005. Update unpacks it in the same layout, so the two must change
  // together.
  return (static_cast<unsigned long long>(id.generation) << 32) | id.index;
}

}  // namespace

Happenings Effects::Update(Objects objects, float time) {
  // The old watch list has to be checked before it is rebuilt further down, as it is the sole
  // record of what was there a frame ago. Starting from an empty list, the first call reports
  // nothing taken.
  Happenings happened;
  // A coin, key or gate seen last frame that is gone or hidden now was taken or opened: burst
  // where it was.
  for (int i = 0; i < watchedCount_; ++i) {
    const Watched& w = watched_[i];
    const engine::Object* o = engine::Object::Find(engine::ObjectId{uint32_t(w.id), uint32_t(w.id >> 32)});
    const auto* go = dynamic_cast<const GameObject*>(o);
    if (go && go->activeInHierarchy()) continue;
    // The slots are used in rotation, so when all kBursts are taken the oldest burst is
    // overwritten.
    bursts_[nextBurst_] = Burst{w.at, w.color, time};
    nextBurst_ = (nextBurst_ + 1) % kBursts;
    (w.kind == Kind::Coin ? happened.coins : w.kind == Kind::Key ? happened.keys : happened.gates) += 1;
  }
  watchedCount_ = 0;
  bool seen = false;
  for (GameObject* o : objects) {
    if (!o || !o->activeInHierarchy() || o->isAsset()) continue;
    const Look* look = LookFor(*o);
    const auto draw = look ? look->draw : nullptr;
    // Objects beyond the end of the fixed array go unwatched, so their disappearance gives no
    // burst and isn't counted.
    if ((draw == DrawCoin || draw == DrawKey || draw == DrawGate) && watchedCount_ < int(std::size(watched_))) {
      const Kind kind = draw == DrawCoin ? Kind::Coin : draw == DrawKey ? Kind::Key : Kind::Gate;
      const Color color = kind == Kind::Coin  ? Color(1.0f, 0.85f, 0.2f, 1.0f)
                          : kind == Kind::Key ? Color(0.4f, 0.9f, 1.0f, 1.0f)
                                              : Color(0.6f, 0.58f, 0.55f, 1.0f);  // dust
      watched_[watchedCount_++] = Watched{Key(o->id()), kind, o->transform().position(), color};
    }
    // Checked for every active object, with or without a look; one attack that sees the player is
    // enough.
    if (const auto* attack = o->GetComponent<gameplay::FieldOFViewAttack>(); attack && attack->canSeePlayer)
      seen = true;
  }
  bool caught = false;
  for (GameObject* o : objects)
    if (o && o->activeInHierarchy() && o->GetComponent<gameplay::PlayerController>() && HeroCaught(*o)) caught = true;
  // Flash and reports fire on the change from false to true. A hero who stays in view for 100
  // frames is reported once, and again only after a frame unseen.
  if ((seen && !seen_) || (caught && !caught_)) flashStart_ = time;
  happened.seen = seen && !seen_;
  happened.caught = caught && !caught_;
  // Stored last, because the comparisons above need the previous frame's values.
  seen_ = seen;
  caught_ = caught;
  return happened;
}

void Effects::DrawWorld(Objects objects, float time) const {
  // Bursts: a ring of motes flying out and up, fading over 0.7 s.
  for (const Burst& b : bursts_) {
    const float age = time - b.start;
    // Skips finished bursts, and also those whose start lies ahead of the clock.
    if (age < 0.0f || age > 0.7f) continue;
    const float t = age / 0.7f;
    for (int k = 0; k < 10; ++k) {
      const float a = 2 * kPi * float(k) / 10.0f + t;
      // The motes spread to a radius of 0.9 while their rise slows down: 0.45 at half life and 0.6
      // at the end.
      const glm::vec3 at = b.at + glm::vec3(std::cos(a) * t * 0.9f, t * 1.2f - t * t * 0.6f, std::sin(a) * t * 0.9f);
      BeginModel(at, glm::angleAxis(a + time * 4.0f, glm::vec3(0, 1, 0)), glm::vec3(0.09f * (1.0f - t) + 0.02f));
      // Alpha falls from 1 to 0 over the burst's life while the scale above shrinks from 0.11 to
      // 0.02.
      Box({0, 0, 0}, {1, 1, 1}, {b.color.x, b.color.y, b.color.z, 1.0f - t});
      EndModel();
    }
    Ring(b.at - glm::vec3(0, 0.3f, 0), t * 1.0f, t * 1.0f + 0.08f,
         {b.color.x, b.color.y, b.color.z, 0.8f * (1.0f - t)});
  }
  // A red "!" over every guard that sees the hero.
  for (GameObject* o : objects) {
    if (!o || !o->activeInHierarchy() || o->isAsset()) continue;
    const auto* attack = o->GetComponent<gameplay::FieldOFViewAttack>();
    // Reads the guard's current state and not what Update stored, so the mark lasts as long as the
    // guard sees the hero, whereas the flash is brief.
    if (!attack || !attack->canSeePlayer) continue;
    const glm::vec3 p = o->transform().position() + glm::vec3(0, 1.9f + 0.1f * std::sin(time * 10.0f), 0);
    BeginModel(p, glm::quat(1, 0, 0, 0));
    const Color red{1.0f, 0.15f, 0.1f, 1.0f};
    Box({0, 0.3f, 0}, {0.07f, 0.22f, 0.07f}, red);
    Box({0, -0.05f, 0}, {0.07f, 0.07f, 0.07f}, red);
    EndModel();
  }
}

// Strength of the screen flash, falling in a straight line from 0.45 to 0 over 0.6 s: 0.3 s after
// the start it is 0.225. A start time ahead of the clock gives 0.
float Effects::FlashAlpha(float time) const {
  const float age = time - flashStart_;
  return age >= 0.0f && age < 0.6f ? 0.45f * (1.0f - age / 0.6f) : 0.0f;
}

}  // namespace hushwing::renderer
