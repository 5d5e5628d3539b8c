// Input actions: an asset of action maps, read from the JSON asset format
//
//   {"name": "Player",
//    "maps": [{"name": "PlayerMain", "id": "...",
//              "actions": [{"name": "Move", "type": "Value", "id": "...", "expectedControlType": "Vector2",
//                           "processors": "", "interactions": ""}],
//              "bindings": [{"name": "", "id": "...", "path": "<Gamepad>/leftStick", "interactions": "",
//                            "processors": "", "groups": "", "action": "Move",
//                            "isComposite": false, "isPartOfComposite": false}]}],
//    "controlSchemes": []}
//
// Processors are written "name(param=value,...)" separated by commas: normalizeVector2,
// invertVector2(invertX,invertY), scaleVector2(x,y), stickDeadzone(min,max), and for single
// values invert, scale(factor), clamp(min,max). A "2DVector" (or "Dpad") composite takes parts
// named up, down, left and right. Unknown keys are skipped; anything else this build cannot honour
// (an unknown processor, an interaction, an unknown composite) is an error, not a silent no-op.
//
// Actions are updated once per frame, at its start: an enabled action's value comes from the
// strongest of its bound controls; started, performed and canceled follow these phase rules (a value action: started and performed when actuated, performed on every change,
// canceled on return to rest or when disabled while actuated).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/event.h"
#include "engine/input/input.h"

namespace engine {

class InputAction;
class InputActionMap;
class InputActionAsset;

enum class InputActionType { Value, Button, PassThrough };
enum class InputActionPhase { Disabled, Waiting, Started, Performed, Canceled };

struct InputBinding {
  std::string name;
  std::string id;
  std::string path;
  std::string interactions;
  std::string processors;
  std::string groups;  // ";"-separated
  std::string action;
  bool isComposite = false;
  bool isPartOfComposite = false;

  // A mask that keeps the bindings in one group (control scheme).
  static InputBinding MaskByGroup(std::string group);
  // As a mask: empty fields match anything; groups match when they share one.
  bool Matches(const InputBinding& binding) const;
};

struct InputDeviceRequirement {
  std::string devicePath;
  bool isOptional = false;
  bool isOR = false;
};

struct InputControlScheme {
  std::string name;
  std::string bindingGroup;
  std::vector<InputDeviceRequirement> devices;
};

struct InputProcessor {
  enum class Kind { NormalizeVector2, InvertVector2, ScaleVector2, StickDeadzone, Invert, Scale, Clamp };
  Kind kind = Kind::NormalizeVector2;
  float a = 0.0f, b = 0.0f;  // its two parameters, defaults filled in (invert flags as 0 or 1)
  glm::vec2 Apply(glm::vec2 v) const;
};
// Parses "name(param=value,...),..."; throws InputFormatError starting with `where`.
std::vector<InputProcessor> ParseProcessors(std::string_view text, const std::string& where);

struct CallbackContext {
  InputAction* action = nullptr;
  InputActionPhase phase = InputActionPhase::Waiting;
  glm::vec2 value{0.0f};
  double time = 0.0;  // unscaled time of the update

  template <typename T>
  T ReadValue() const;
  bool started() const { return phase == InputActionPhase::Started; }
  bool performed() const { return phase == InputActionPhase::Performed; }
  bool canceled() const { return phase == InputActionPhase::Canceled; }
};
template <>
inline glm::vec2 CallbackContext::ReadValue<glm::vec2>() const {
  return value;
}
template <>
inline float CallbackContext::ReadValue<float>() const {
  return value.x;
}

class InputAction {
  struct Signals {
    Action<const CallbackContext&> started, performed, canceled;
    bool alive = true;  // false once the action is gone
  };
  std::shared_ptr<Signals> signals_ = std::make_shared<Signals>();  // outlives the action while they run

 public:
  InputAction(const InputAction&) = delete;
  InputAction& operator=(const InputAction&) = delete;
  ~InputAction();

  Action<const CallbackContext&>& started = signals_->started;
  Action<const CallbackContext&>& performed = signals_->performed;
  Action<const CallbackContext&>& canceled = signals_->canceled;

  const std::string& name() const { return name_; }
  const std::string& id() const { return id_; }
  InputActionType type() const { return type_; }
  const std::string& expectedControlType() const { return expectedControlType_; }
  const std::string& processors() const { return processors_; }
  const std::string& interactions() const { return interactions_; }
  InputActionMap& actionMap() const { return *map_; }
  // The bindings of the map that target this action.
  std::vector<const InputBinding*> bindings() const;
  // The controls the enabled action reads (after the binding mask and device list).
  std::vector<const InputControl*> controls() const;

  bool enabled() const { return enabled_; }
  void Enable();
  void Disable();
  InputActionPhase phase() const { return phase_; }

  // The value of the last update; zero while disabled. A vector action read as float is an error.
  template <typename T>
  T ReadValue() const;

  // Internal: called once per frame by the input system.
  void Update(double time);
  void Rebind();  // the mask or device list changed

 private:
  friend class InputActionAsset;
  friend class AssetReader;
  InputAction() = default;

  struct Source {
    const InputControl* control = nullptr;                                // a plain binding
    const InputControl* parts[4] = {nullptr, nullptr, nullptr, nullptr};  // composite: up, down, left, right
    bool composite = false;
    bool normalize = true;  // composite diagonals
    std::vector<InputProcessor> processors;
  };
  using Signal = Action<const CallbackContext&> Signals::*;
  bool Targets(const InputBinding& binding) const;
  glm::vec2 Evaluate() const;
  bool IsVector() const;
  // Calls the listeners; false when the action is gone or disabled afterwards.
  bool Fire(Signal signal, InputActionPhase phase, double time);

  std::string name_, id_, expectedControlType_, processors_, interactions_;
  InputActionType type_ = InputActionType::Value;
  std::vector<InputProcessor> parsedProcessors_;
  InputActionMap* map_ = nullptr;
  std::vector<Source> sources_;
  glm::vec2 value_{0.0f};
  InputActionPhase phase_ = InputActionPhase::Disabled;
  bool enabled_ = false;
};

template <>
glm::vec2 InputAction::ReadValue<glm::vec2>() const;
template <>
float InputAction::ReadValue<float>() const;

class InputActionMap {
 public:
  InputActionMap(const InputActionMap&) = delete;
  InputActionMap& operator=(const InputActionMap&) = delete;

  const std::string& name() const { return name_; }
  const std::string& id() const { return id_; }
  InputActionAsset& asset() const { return *asset_; }
  const std::vector<std::unique_ptr<InputAction>>& actions() const { return actions_; }
  const std::vector<InputBinding>& bindings() const { return bindings_; }
  // By name (case does not matter) or id. Missing: null, or std::invalid_argument when asked to throw.
  InputAction* FindAction(std::string_view nameOrId, bool throwIfNotFound = false) const;

  void Enable();
  void Disable();
  bool enabled() const;  // any of its actions enabled

 private:
  friend class InputActionAsset;
  friend class AssetReader;
  InputActionMap() = default;
  std::string name_, id_;
  InputActionAsset* asset_ = nullptr;
  std::vector<std::unique_ptr<InputAction>> actions_;
  std::vector<InputBinding> bindings_;
};

class InputActionAsset {
 public:
  // Parses asset text; throws InputFormatError naming `source` and the bad element.
  static std::unique_ptr<InputActionAsset> FromJson(std::string_view text, std::string_view source = "input asset");
  // Reads a file relative to the content root.
  static std::unique_ptr<InputActionAsset> Load(const std::string& relativePath);

  InputActionAsset(const InputActionAsset&) = delete;
  InputActionAsset& operator=(const InputActionAsset&) = delete;
  ~InputActionAsset();

  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<InputActionMap>>& actionMaps() const { return maps_; }
  const std::vector<InputControlScheme>& controlSchemes() const { return controlSchemes_; }
  // Every action of every map, in file order.
  const std::vector<InputAction*>& actions() const { return actions_; }
  bool Contains(const InputAction& action) const;

  // Missing: null, or std::invalid_argument when asked to throw.
  InputActionMap* FindActionMap(std::string_view nameOrId, bool throwIfNotFound = false) const;
  // "Map/Action", or an action name searched in every map.
  InputAction* FindAction(std::string_view path, bool throwIfNotFound = false) const;

  void Enable();
  void Disable();

  // Only bindings that the mask matches are used; none: all.
  const std::optional<InputBinding>& bindingMask() const { return bindingMask_; }
  void set_bindingMask(std::optional<InputBinding> mask);
  // Only controls of these devices are used; none: every device.
  const std::optional<std::vector<InputDevice*>>& devices() const { return devices_; }
  void set_devices(std::optional<std::vector<InputDevice*>> devices);

 private:
  InputActionAsset() = default;
  std::string name_;
  std::vector<std::unique_ptr<InputActionMap>> maps_;
  std::vector<InputControlScheme> controlSchemes_;
  std::vector<InputAction*> actions_;
  std::optional<InputBinding> bindingMask_;
  std::optional<std::vector<InputDevice*>> devices_;
  friend class AssetReader;
};

}  // namespace engine
