// The vision workload's world built as a level: content prefabs for the hero and the guards,
// colliders for the rest, and the check of what the cones show against the exact answer. Shared
// by the game-frame benchmark and the test that holds it to the brute force.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "bench/vision_exact.h"
#include "bench/vision_workload.h"
#include "engine/core/content.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/gameplay/ai_sensor.h"
#include "game/gameplay/field_of_view.h"
#include "game/gameplay/field_of_view_attack.h"
#include "game/gameplay/player_movement.h"

namespace hushwing::bench::vision {

// The hero walks a circle round a fixed centre, steered back onto it whenever it strays, so that
// it neither drifts off the floor nor into an obstacle: a circle of `radius` round the middle of
// its own cell, which holds nothing else, stays clear of the boxes in the next cells.
struct CircleStick final : engine::StickSource {
  const engine::Transform* bird;
  glm::vec2 centre;
  float radius;
  CircleStick(const engine::Transform* b, glm::vec2 c, float r) : bird(b), centre(c), radius(r) {}
  glm::vec2 Read() override {
    const glm::vec3 p = bird->position();
    const glm::vec2 off(p.x - centre.x, p.z - centre.y);
    const float d = glm::length(off);
    if (d < 1e-3f) return {1.0f, 0.0f};
    const glm::vec2 along(-off.y / d, off.x / d), in = -off / d * std::clamp((d - radius) * 4.0f, -1.0f, 1.0f);
    return glm::normalize(along + in);
  }
};

constexpr int kFloorLayer = 8, kObstacleLayer = 9, kHeroLayer = 10;
// A layer that no guard's masks hold: on it the bird walks out of every guard's sight, so that
// every timed frame moves it, as a player's frame does, at any number of guards.
constexpr int kUnseenLayer = 11;
constexpr float kHeroCircle = 0.55f;  // with the bird's 0.3 m, inside its 2 m cell

// The same world as a level: content prefabs for the hero and the guards, colliders for the rest.
struct GameLevel {
  std::vector<hushwing::gameplay::FieldOfView*> cones;
  std::vector<hushwing::gameplay::FieldOFViewAttack*> zones;
  engine::Transform* hero = nullptr;  // the bird: its controller moves it, not the prefab's root

  GameLevel(const Layout& l, int rays) {
    using namespace engine;
    engine::World::Reset();  // the virtual clock: 1/60 s per frame
    auto body = [](glm::vec3 pos, double yaw, int layer) -> GameObject& {
      GameObject& go = GameObject::Create("Wall");
      go.set_layer(layer);
      go.transform().SetPositionAndRotation(pos, glm::angleAxis(float(yaw), glm::vec3(0, 1, 0)));
      return go;
    };
    body({0, -0.5f, 0}, 0.0, kFloorLayer).AddComponent<BoxCollider>().size = {float(2 * l.half), 1, float(2 * l.half)};
    for (const Obstacle& o : l.obstacles)
      body(o.center, o.yaw, kObstacleLayer).AddComponent<BoxCollider>().size = o.half * 2.0f;

    GameObject& hero = Instantiate(Content::Prefab("prefabs/hero.json"));
    hero.transform().set_position({l.hero.x, 0, l.hero.z});
    this->hero = hero.transform().Find("Bird");
    // The hero prefab waits for the start button; here it walks at once.
    GameObject& bird = this->hero->gameObject();
    bird.GetComponent<hushwing::gameplay::PlayerController>()->set_enabled(true);
    bird.set_layer(kUnseenLayer);
    Gamepad::current().AddSource(std::make_shared<CircleStick>(this->hero, glm::vec2(l.hero.x, l.hero.z), kHeroCircle));

    GameObject& plantButton = GameObject::Create("PlantButton");  // stands in for the HUD's
    const GameObject& guardPrefab = Content::Prefab("prefabs/guard_patrol.json");
    for (glm::vec3 at : l.guards) {
      GameObject& guard = Instantiate(guardPrefab);
      guard.transform().set_position({at.x, 0, at.z});
      // A loop round the cell's middle: the obstacles of the next cells stay clear of it.
      Transform& path = *guard.transform().Find("Path");
      const glm::vec3 corners[4] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
      for (int i = 0; i < 4; ++i) path.GetChild(i).set_localPosition(corners[i]);
      GameObject& eyes = guard.transform().Find("Guard/Eyes")->gameObject();
      auto* cone = eyes.GetComponent<hushwing::gameplay::FieldOfView>();
      cone->viewRadius = float(kRayLen);
      cone->viewAngle = 90.0f;
      cone->meshResolution = float(rays - 1) / 90.0f;
      cones.push_back(cone);
      auto* zone = eyes.GetComponent<hushwing::gameplay::FieldOFViewAttack>();
      zone->radius = float(kSphereR);
      zones.push_back(zone);
      // The kill sequence's targets: the hero's two forms and a stand-in defeat panel.
      zone->PlayerDeath = hero.transform().Find("Bird/Model")->gameObject().GetComponent<Animator>();
      zone->PlayerDeathPlant = hero.GetComponent<Animator>();
      zone->RetryUi = zone->PlayerDeath;
      zone->plantBtn = &plantButton;
      eyes.GetComponent<hushwing::gameplay::AiSensor>()->distance = float(kSphereR);
    }
    Physics::SyncTransforms();
  }
  ~GameLevel() { engine::World::Reset(); }
};

// What the cones show after a frame, and whether each fan point is what an exact ray finds.
struct ConeCheck {
  double checksum = 0.0;       // x + 3 z over every fan point
  double exactChecksum = 0.0;  // the same with each point where the exact ray along it ends
  long vertices = 0, hits = 0, mismatches = 0;
  long crossed = 0;  // obstacle bounds crossed by the rays to the fan points, up to each point
};

inline ConeCheck CheckCones(const GameLevel& level, const ExactWorld& exact) {
  ConeCheck out;
  for (const auto* cone : level.cones) {
    const glm::mat4 toWorld = cone->transform().localToWorldMatrix();
    const glm::dvec3 origin(cone->transform().position());
    const auto& vertices = cone->viewMesh->vertices();
    for (size_t k = 1; k < vertices.size(); ++k) {
      const glm::dvec3 p(glm::vec3(toWorld * glm::vec4(vertices[k], 1.0f)));
      out.checksum += p.x + 3.0 * p.z;
      out.hits += glm::distance(p, origin) < cone->viewRadius - 1e-3;
      const bool agrees = exact.FanPointAgrees(origin, p, cone->viewRadius, 1e-3);
      out.crossed += exact.CrossedBounds(origin, glm::normalize(p - origin), glm::distance(p, origin));
      out.mismatches += !agrees;
      // A ray that grazes a corner may end on either side of it, within the tolerance of the
      // check: there the point stands for itself.
      glm::dvec3 e = exact.PointAlong(origin, p, cone->viewRadius);
      if (agrees) e = glm::distance(e, p) <= 1e-3 ? e : p;
      out.exactChecksum += e.x + 3.0 * e.z;
    }
    out.vertices += long(vertices.size());
  }
  return out;
}

}  // namespace hushwing::bench::vision
