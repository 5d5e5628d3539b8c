// A wedge-shaped sensor: counts the colliders near it at a fixed rate into a fixed buffer, and
// answers whether an object lies inside its wedge with a clear line to it.
#pragma once

#include <array>
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/color.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh.h"

namespace hushwing::gameplay {

class AiSensor : public engine::Behaviour {
 public:
  static constexpr int kCapacity = 50;

  float distance = 10.0f;
  float angle = 30.0f;  // half opening, degrees
  float hieght = 0.5f;  // height of the wedge above the sensor
  engine::Color meshColor = engine::Colors::red;
  int scanFreguency = 30;  // scans per second
  engine::LayerMask layers;
  engine::LayerMask occlusionLayers;
  std::array<engine::Ref<engine::Collider>, kCapacity> colliders;
  int count = 0;
  std::shared_ptr<engine::Mesh> mesh;  // the wedge, for display only
  float scanInterval = 0.0f;
  float scanTimer = 0.0f;

  void Start() override;
  void Update() override;

  void Scan();
  bool IsInSight(const engine::GameObject& obj) const;
  // The wedge in local space: 132 vertices, 44 triangles, none shared.
  std::shared_ptr<engine::Mesh> CreateWedgeMssh() const;
};

}  // namespace hushwing::gameplay
