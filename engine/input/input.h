// Input devices and what feeds them. A gamepad's left stick ("<Gamepad>/leftStick") is fed by
// the sources the runner chooses: keyboard keys, an on-screen stick dragged by mouse or touch, a
// scripted timeline (tests, replays) or a real game controller. Devices are polled once per frame,
// at its start, and then the enabled input actions are updated (see input_actions.h).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// Malformed input data (an input actions asset, a replay timeline), with what is wrong and where.
class InputFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ControlKind { Stick, Button };

struct InputControl {
  std::string name;  // "leftStick"
  std::string path;  // "<Gamepad>/leftStick"
  ControlKind kind = ControlKind::Button;
  glm::vec2 value{0.0f};  // a button's value is in x: 0 or 1
};

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  const std::string& layout() const { return layout_; }  // "Gamepad"
  const std::vector<InputControl>& controls() const { return controls_; }
  // The control at "<Layout>/name" (case does not matter), or null.
  const InputControl* FindControl(std::string_view path) const;
  virtual void Poll() {}
  // Sets every control back to rest and forgets the device's sources.
  virtual void ResetState();

 protected:
  explicit InputDevice(std::string layout) : layout_(std::move(layout)) {}
  void AddControl(std::string name, ControlKind kind);

  std::string layout_;
  std::vector<InputControl> controls_;  // filled once at construction: addresses are stable
};

enum class Key { W, A, S, D, UpArrow, DownArrow, LeftArrow, RightArrow, Space, Enter, Escape, Count };

// Key states as the desktop build reports them; "<Keyboard>/w" and so on.
class Keyboard final : public InputDevice {
 public:
  static Keyboard& current();
  void SetKey(Key key, bool down);
  bool IsDown(Key key) const;
  void ReleaseAll();

 private:
  Keyboard();
};

// Something that yields a stick position each frame; its length is at most 1 once read.
class StickSource {
 public:
  virtual ~StickSource() = default;
  virtual glm::vec2 Read() = 0;
};

// WASD and the arrow keys of a keyboard; diagonals are normalised.
class KeyboardStick final : public StickSource {
 public:
  explicit KeyboardStick(const Keyboard& keyboard = Keyboard::current()) : keyboard_(&keyboard) {}
  glm::vec2 Read() override;

 private:
  const Keyboard* keyboard_;
};

// An on-screen stick: a drag from where the finger (or mouse) went down. Screen positions are in
// pixels with y pointing up; the desktop build flips its window's y. The value is the offset over
// `radius`, capped at length 1; below `deadZone` (a fraction of the radius) it is zero.
class OnScreenStick final : public StickSource {
 public:
  float radius = 100.0f;
  float deadZone = 0.0f;

  void BeginDrag(glm::vec2 screen);
  void Drag(glm::vec2 screen);
  void EndDrag();
  bool dragging() const { return dragging_; }
  glm::vec2 Read() override;

 private:
  bool dragging_ = false;
  glm::vec2 start_{0.0f}, current_{0.0f};
};

// A timeline of stick positions: each key holds from its time until the next key's; before the
// first key the stick rests. Time is game time since the first read (the first frame it feeds)
// after it was made or Restart()ed.
class ScriptedStick final : public StickSource {
 public:
  struct Key {
    double time = 0.0;
    glm::vec2 value{0.0f};
  };
  // Keys are sorted by time (stably); values longer than 1 are shortened to 1.
  explicit ScriptedStick(std::vector<Key> keys);
  // [{"time": 0, "value": [1, 0]}, ...]; throws InputFormatError naming the bad key.
  static std::shared_ptr<ScriptedStick> FromJson(std::string_view text);
  void Restart();
  bool finished() const;  // past the last key
  glm::vec2 Read() override;

 private:
  double Elapsed() const;
  std::vector<Key> keys_;
  double start_ = 0.0;
  bool started_ = false;
};

// A real game controller's stick, read through a function the desktop build supplies. Inside the
// radial `deadZone` the value is zero; beyond it, it is rescaled so that it still reaches 1.
class ControllerStick final : public StickSource {
 public:
  explicit ControllerStick(std::function<glm::vec2()> read, float deadZone = 0.15f)
      : read_(std::move(read)), deadZone_(deadZone) {}
  glm::vec2 Read() override;

 private:
  std::function<glm::vec2()> read_;
  float deadZone_;
};

// The one gamepad. Its left stick takes the strongest of its sources each frame.
class Gamepad final : public InputDevice {
 public:
  static Gamepad& current();
  void AddSource(std::shared_ptr<StickSource> source);
  void RemoveSource(const std::shared_ptr<StickSource>& source);
  void ClearSources();
  glm::vec2 leftStick() const { return controls_[0].value; }
  void Poll() override;
  void ResetState() override;

 private:
  Gamepad();
  std::vector<std::shared_ptr<StickSource>> sources_;
};

class InputAction;

// Polls the devices and updates the enabled actions; hooked to the start of every frame.
class InputSystem {
 public:
  static void Update();
  static const std::vector<InputDevice*>& devices();
  // The control at a binding path on any device (or only those in `only`), or null.
  static const InputControl* FindControl(std::string_view path, const std::vector<InputDevice*>* only = nullptr);

  // Used by InputAction.
  static void Track(InputAction& action);
  static void Untrack(InputAction& action);
};

// Length capped at 1.
glm::vec2 ClampToUnit(glm::vec2 v);

}  // namespace engine
