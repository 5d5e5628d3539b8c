/*
 * Moves the hero from stick input and gravity, and shows the coin and key counts. The wake-up code
 * creates the input wrapper and finds the controller, enabling and disabling the component
 * switches the input with it, and Move does the per-frame work. The plant variant loads its counts
 * first, then writes them to its widgets before each move.
 */
#include "game/gameplay/player_movement.h"

#include <charconv>

#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "game/shared_keys.h"

namespace hushwing::gameplay {

using engine::Vector3;

void HeroMovement::Awake() {
  playerInput = std::make_unique<Player>();
  controller = GetComponent<engine::CharacterController>();
  if (!controller)
    engine::Debug::LogError(engine::Format("{0} on '{1}' needs a CharacterController on the same object; the hero "
                                           "will not move",
                                           typeName(), name()),
                            this);
}

void HeroMovement::OnEnable() {
  if (playerInput) playerInput->Enable();
}

void HeroMovement::OnDisable() {
  if (playerInput) playerInput->Disable();
}

void HeroMovement::Move() {
  engine::CharacterController* body = controller.get();
  // Without a controller, already reported at wake-up, or without input, the frame is skipped.
  if (!body || !playerInput) return;
  groundedPlayer = body->isGrounded();
  // Drops the fall speed built up so far; otherwise it would keep growing on the ground and the
  // hero would plunge off the next ledge.
  if (groundedPlayer && playerVelocity.y < 0.0f) playerVelocity.y = 0.0f;

  const glm::vec2 stick = playerInput->PlayerMain().Move().ReadValue<glm::vec2>();
  const glm::vec3 move(stick.x, 0.0f, stick.y);
  const float dt = engine::Time::deltaTime();
  body->Move(move * dt * playerSpeed);
  // A released stick gives a zero vector, which has no direction, so the hero keeps the last
  // facing.
  if (!Vector3::Equal(move, Vector3::zero)) transform().set_forward(move);

  // With gravityValue at -1 and no ground contact, three frames from rest give a fall speed of 3.
  playerVelocity.y += gravityValue;  // per frame, not scaled by the frame time
  body->Move(playerVelocity * dt);
}

// Static, so the counts are shared by every instance and can be changed without one; each wake-up
// overwrites them with the saved values.
int PlantController::numberOfCoins = 0;
int PlantController::numberOfMKeys = 0;

namespace {
// Decimal digits into the widget's own string: short numbers never allocate.
void ShowNumber(const engine::Ref<engine::Text>& widget, int value) {
  engine::Text* text = widget.get();
  if (!text) return;
  // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion cannot run out
  // of room and its error code is not needed.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text->text.assign(digits, end);
}
}  // namespace

void PlantController::Awake() {
  numberOfCoins = engine::PlayerPrefs::GetInt(kNumberOfCoinsKey, 0);
  numberOfMKeys = engine::PlayerPrefs::GetInt("NumberOfMysKeys", 0);
  // This override replaces the base version, so it must call it, or there would be no input or
  // controller.
  HeroMovement::Awake();
}

void PlantController::Update() {
  ShowNumber(coinText, numberOfCoins);
  ShowNumber(mkeysText, numberOfMKeys);
  Move();
}

}  // namespace hushwing::gameplay

using namespace hushwing::gameplay;

// Registers the base class's two settings for each concrete hero type, so they share one list of
// names.
template <typename T>
static void MovementFields(engine::TypeBuilder<T>& type) {
  type.Field("playerSpeed", &HeroMovement::playerSpeed).Field("gravityValue", &HeroMovement::gravityValue);
}
HUSHWING_COMPONENT(PlayerController) { MovementFields(type); }
HUSHWING_COMPONENT(Player_Adv) { MovementFields(type); }
HUSHWING_COMPONENT(PlantController) {
  MovementFields(type);
  type.Field("coinText", &PlantController::coinText).Field("mkeysText", &PlantController::mkeysText);
}
