// The hero's movement: the stick moves it over the ground through its character controller,
// turns it to face the way it goes at once, and a per-frame gravity keeps it on the floor.
// Three components share the rule; a level's hero carries one of them.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/physics/character_controller.h"
#include "engine/ui/ui.h"
#include "game/gameplay/player_input.h"

namespace hushwing::gameplay {

class HeroMovement : public engine::Behaviour {
 public:
  engine::Ref<engine::CharacterController> controller;  // on the same object
  glm::vec3 playerVelocity{0.0f};                       // only y ever changes
  bool groundedPlayer = false;
  float playerSpeed = 2.0f;    // units per second at full deflection
  float gravityValue = -5.0f;  // added to the vertical velocity once per frame
  std::unique_ptr<Player> playerInput;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override { Move(); }

 protected:
  void Move();
};

class PlayerController : public HeroMovement {};
class Player_Adv : public HeroMovement {};

// Also shows the coin and key counters, read from the preferences when it is created.
class PlantController : public HeroMovement {
 public:
  static int numberOfCoins;
  static int numberOfMKeys;
  engine::Ref<engine::Text> coinText;
  engine::Ref<engine::Text> mkeysText;

  void Awake() override;
  void Update() override;
};

}  // namespace hushwing::gameplay
