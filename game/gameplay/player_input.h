// The hero's input: a wrapper around its own copy of the "Player" input actions asset (one map,
// "PlayerMain", with one action, "Move", bound to the gamepad's left stick).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/input/input_actions.h"

namespace hushwing::gameplay {

class Player {
 public:
  // The asset exactly as the input system stores it.
  static const std::string_view kAssetJson;

  class IPlayerMainActions {
   public:
    virtual ~IPlayerMainActions() = default;
    virtual void OnMove(const engine::CallbackContext& context) = 0;
  };

  // A view over one wrapper's "PlayerMain" map.
  struct PlayerMainActions {
    Player* m_Wrapper;

    explicit PlayerMainActions(Player& wrapper) : m_Wrapper(&wrapper) {}
    engine::InputAction& Move() const {
      m_Wrapper->asset();  // throws once disposed
      return *m_Wrapper->m_PlayerMain_Move;
    }
    engine::InputActionMap& Get() const {
      m_Wrapper->asset();
      return *m_Wrapper->m_PlayerMain;
    }
    operator engine::InputActionMap&() const { return Get(); }
    void Enable() const { Get().Enable(); }
    void Disable() const { Get().Disable(); }
    bool enabled() const { return Get().enabled(); }
    // Moves the Move notifications (started, performed, canceled) from the receiver registered so
    // far to `instance`; null only unregisters. The receiver must outlive its registration.
    void SetCallbacks(IPlayerMainActions* instance) const;
  };

  // Parses the asset and finds "PlayerMain" and its "Move"; throws when either is missing.
  Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  engine::InputActionAsset& asset() const;
  // Destroys the asset; the wrapper is unusable afterwards.
  void Dispose();

  const std::optional<engine::InputBinding>& bindingMask() const { return asset().bindingMask(); }
  void set_bindingMask(std::optional<engine::InputBinding> mask) { asset().set_bindingMask(std::move(mask)); }
  const std::optional<std::vector<engine::InputDevice*>>& devices() const { return asset().devices(); }
  void set_devices(std::optional<std::vector<engine::InputDevice*>> devices) {
    asset().set_devices(std::move(devices));
  }
  const std::vector<engine::InputControlScheme>& controlSchemes() const { return asset().controlSchemes(); }

  bool Contains(const engine::InputAction& action) const { return asset().Contains(action); }
  // The asset's actions, for enumeration.
  const std::vector<engine::InputAction*>& GetEnumerator() const { return asset().actions(); }
  auto begin() const { return GetEnumerator().begin(); }
  auto end() const { return GetEnumerator().end(); }
  void Enable() { asset().Enable(); }
  void Disable() { asset().Disable(); }

  PlayerMainActions PlayerMain() { return PlayerMainActions(*this); }

 private:
  std::unique_ptr<engine::InputActionAsset> asset_;
  engine::InputActionMap* m_PlayerMain = nullptr;
  engine::InputAction* m_PlayerMain_Move = nullptr;
  IPlayerMainActions* m_PlayerMainActionsCallbackInterface = nullptr;
  std::array<engine::ListenerId, 3> moveListeners_{};  // on started, performed, canceled
};

}  // namespace hushwing::gameplay
