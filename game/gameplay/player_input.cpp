/*
 * Builds the action asset from embedded JSON, keeps raw pointers to its map and action, and routes
 * the action's three notifications to one receiver. The wrapper owns the asset and the pointers
 * lead into it, so they are valid only until disposal; access through asset() throws after that.
 */
#include "game/gameplay/player_input.h"

#include <stdexcept>

namespace hushwing::gameplay {

// The constructor looks up "PlayerMain" and "Move" by these names, so a rename here must be made
// there too.
const std::string_view Player::kAssetJson = R"({
    "name": "Player",
    "maps": [
        {
            "name": "PlayerMain",
            "id": "84ab6402-8928-46c4-ac6b-671a0c9a628c",
            "actions": [
                {
                    "name": "Move",
                    "type": "Value",
                    "id": "25b92f83-31eb-4c7a-945b-fe717e7ec5aa",
                    "expectedControlType": "Vector2",
                    "processors": "",
                    "interactions": ""
                }
            ],
            "bindings": [
                {
                    "name": "",
                    "id": "86011df3-31ac-4ba6-8229-7df8ddff3c33",
                    "path": "<Gamepad>/leftStick",
                    "interactions": "",
                    "processors": "",
                    "groups": "",
                    "action": "Move",
                    "isComposite": false,
                    "isPartOfComposite": false
                }
            ]
        }
    ],
    "controlSchemes": []
})";

// Members are initialised in the order of their declaration, and each lookup uses the one before:
// asset, map, action. Reordering the declarations would break this.
Player::Player()
    : asset_(engine::InputActionAsset::FromJson(kAssetJson, "Player input actions")),
      m_PlayerMain(asset_->FindActionMap("PlayerMain", true)),
      m_PlayerMain_Move(m_PlayerMain->FindAction("Move", true)) {}

engine::InputActionAsset& Player::asset() const {
  if (!asset_) throw std::logic_error("Player input wrapper used after Dispose()");
  return *asset_;
}

void Player::Dispose() {
  m_PlayerMain = nullptr;
  m_PlayerMain_Move = nullptr;
  m_PlayerMainActionsCallbackInterface = nullptr;
  asset_.reset();
}

void Player::PlayerMainActions::SetCallbacks(IPlayerMainActions* instance) const {
  Player& w = *m_Wrapper;
  // Fetched before anything is changed, so a disposed wrapper throws with its registration
  // untouched.
  engine::InputAction& move = Move();
  // The old listeners go first; otherwise a replaced receiver would still be called, and setting
  // the same one twice would notify it twice.
  if (w.m_PlayerMainActionsCallbackInterface) {
    move.started.Remove(w.moveListeners_[0]);
    move.performed.Remove(w.moveListeners_[1]);
    move.canceled.Remove(w.moveListeners_[2]);
    w.moveListeners_ = {};
  }
  w.m_PlayerMainActionsCallbackInterface = instance;
  if (instance) {
    // Captures the bare pointer. One handler serves the three events, so OnMove must tell the
    // phases apart from the context.
    auto onMove = [instance](const engine::CallbackContext& context) { instance->OnMove(context); };
    w.moveListeners_[0] = move.started.Add(onMove);
    w.moveListeners_[1] = move.performed.Add(onMove);
    w.moveListeners_[2] = move.canceled.Add(onMove);
  }
}

}  // namespace hushwing::gameplay
