/*
 * Holds the process-wide keyboard and gamepad, turns several kinds of stick source into one
 * gamepad stick value, and runs the per-frame input pass. The first use of either device registers
 * it in a shared state and hooks the pass to the frame. Each pass polls the devices first and
 * updates the tracked actions second, so actions see this frame's values. Action callbacks may
 * enable or disable actions during the pass, and the shared list is handled so that its indices
 * stay valid until the pass ends.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/json_error.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input_actions.h"

namespace engine {

namespace {

// Compares without regard to case. The casts matter because std::tolower is undefined for negative
// char values.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool Finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

struct InputState {
  std::vector<InputDevice*> devices;
  std::vector<InputAction*> actions;  // enabled actions; null where one was disabled mid-update
  // True while Update walks the actions; it tells Untrack to leave a null instead of shifting the
  // list.
  bool updating = false;
};

InputState& State() {
  static InputState state;
  return state;
}

// Both current() functions call this, so the flag keeps Update from being hooked twice and running
// twice a frame.
void EnsureHooked() {
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  World::OnBeforeFrame([] { InputSystem::Update(); }).Release();
  World::OnReset([] {
    for (InputDevice* d : State().devices) d->ResetState();
  }).Release();
}

}  // namespace

// (3, 4) has length 5 and becomes (0.6, 0.8), while (0.3, 0) is returned unchanged. NaN or
// infinity becomes zero, so one bad reading cannot spread.
glm::vec2 ClampToUnit(glm::vec2 v) {
  if (!Finite(v)) return glm::vec2(0.0f);
  const float len = glm::length(v);
  return len > 1.0f ? v / len : v;
}

// ---------------------------------------------------------------------------------------------
// Devices

void InputDevice::AddControl(std::string name, ControlKind kind) {
  InputControl c;
  // The path is built first because the next line moves from name.
  c.path = "<" + layout_ + ">/" + name;
  c.name = std::move(name);
  c.kind = kind;
  controls_.push_back(std::move(c));
}

// For "<gamepad>/LEFTSTICK" the ">/" is at 8, so the layout is characters 1 to 7 and the control
// name starts at 10. A path of any other shape gives null.
const InputControl* InputDevice::FindControl(std::string_view path) const {
  if (path.size() < 4 || path.front() != '<') return nullptr;
  const size_t close = path.find(">/");
  if (close == std::string_view::npos || !SameText(path.substr(1, close - 1), layout_)) return nullptr;
  const std::string_view control = path.substr(close + 2);
  for (const InputControl& c : controls_)
    if (SameText(c.name, control)) return &c;
  return nullptr;
}

void InputDevice::ResetState() {
  // Clears values in place; enabled actions keep pointers to these controls, so the vector itself
  // must not be rebuilt.
  for (InputControl& c : controls_) c.value = glm::vec2(0.0f);
}

namespace {
constexpr const char* kKeyNames[] = {"w",         "a",          "s",     "d",     "upArrow", "downArrow",
                                     "leftArrow", "rightArrow", "space", "enter", "escape"};
// The names must stand in the order of Key, since SetKey and IsDown index controls_ by it. The
// assertion checks the count, not the order.
static_assert(std::size(kKeyNames) == size_t(Key::Count));
}  // namespace

Keyboard::Keyboard() : InputDevice("Keyboard") {
  for (const char* name : kKeyNames) AddControl(name, ControlKind::Button);
}

Keyboard& Keyboard::current() {
  static Keyboard* keyboard = [] {
    auto* k = new Keyboard();  // lives for the process, like the hardware
    State().devices.push_back(k);
    return k;
  }();
  EnsureHooked();
  return *keyboard;
}

void Keyboard::SetKey(Key key, bool down) {
  if (key < Key::Count) controls_[size_t(key)].value.x = down ? 1.0f : 0.0f;
}

bool Keyboard::IsDown(Key key) const { return key < Key::Count && controls_[size_t(key)].value.x != 0.0f; }

void Keyboard::ReleaseAll() { ResetState(); }

Gamepad::Gamepad() : InputDevice("Gamepad") { AddControl("leftStick", ControlKind::Stick); }

Gamepad& Gamepad::current() {
  static Gamepad* gamepad = [] {
    auto* g = new Gamepad();
    State().devices.push_back(g);
    return g;
  }();
  EnsureHooked();
  return *gamepad;
}

void Gamepad::AddSource(std::shared_ptr<StickSource> source) {
  // Null is refused because Poll reads the sources without testing them, and a source already
  // present is not added twice.
  if (source && std::find(sources_.begin(), sources_.end(), source) == sources_.end())
    sources_.push_back(std::move(source));
}

void Gamepad::RemoveSource(const std::shared_ptr<StickSource>& source) { std::erase(sources_, source); }

void Gamepad::ClearSources() { sources_.clear(); }

// Compares squared lengths and takes one source whole instead of adding them up: (0.6, 0) and (0,
// 0.9) give (0, 0.9). On a tie the source added first wins, and without sources the stick rests.
void Gamepad::Poll() {
  glm::vec2 strongest(0.0f);
  for (auto& source : sources_) {
    const glm::vec2 v = ClampToUnit(source->Read());
    if (glm::dot(v, v) > glm::dot(strongest, strongest)) strongest = v;
  }
  controls_[0].value = strongest;
}

void Gamepad::ResetState() {
  InputDevice::ResetState();
  sources_.clear();
}

// ---------------------------------------------------------------------------------------------
// Sources

glm::vec2 KeyboardStick::Read() {
  const Keyboard& k = *keyboard_;
  // Opposite keys cancel out: D and A together give 1 - 1 = 0.
  const float x =
      float(k.IsDown(Key::D) || k.IsDown(Key::RightArrow)) - float(k.IsDown(Key::A) || k.IsDown(Key::LeftArrow));
  const float y =
      float(k.IsDown(Key::W) || k.IsDown(Key::UpArrow)) - float(k.IsDown(Key::S) || k.IsDown(Key::DownArrow));
  const glm::vec2 v(x, y);
  // W and D give (1, 1), shortened to about (0.71, 0.71). A zero vector must not reach normalize,
  // which would divide by zero.
  return x != 0.0f && y != 0.0f ? glm::normalize(v) : v;
}

void OnScreenStick::BeginDrag(glm::vec2 screen) {
  dragging_ = true;
  // Both points start equal, so the stick reads zero until the first Drag.
  start_ = current_ = screen;
}

void OnScreenStick::Drag(glm::vec2 screen) {
  if (dragging_) current_ = screen;
}

void OnScreenStick::EndDrag() { dragging_ = false; }

glm::vec2 OnScreenStick::Read() {
  // Written as a negation so that a NaN radius is caught too.
  if (!dragging_ || !(radius > 0.0f)) return glm::vec2(0.0f);
  const glm::vec2 v = ClampToUnit((current_ - start_) / radius);
  // With radius 100, a drag from (200, 200) to (230, 240) reads (0.3, 0.4). Past the dead zone the
  // value is not rescaled, unlike ControllerStick.
  return glm::length(v) < deadZone ? glm::vec2(0.0f) : v;
}

ScriptedStick::ScriptedStick(std::vector<Key> keys) : keys_(std::move(keys)) {
  // Keys with equal times keep their given order, and Read then uses the last of them.
  std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
  for (Key& k : keys_) k.value = ClampToUnit(k.value);
}

std::shared_ptr<ScriptedStick> ScriptedStick::FromJson(std::string_view text) {
  nlohmann::json j;
  try {
    j = ParseJson(text);
  } catch (const JsonError& e) { throw InputFormatError(std::string("stick timeline is not valid JSON: ") + e.what()); }
  if (!j.is_array()) throw InputFormatError("stick timeline: expected an array of {\"time\": t, \"value\": [x, y]}");
  std::vector<Key> keys;
  for (size_t i = 0; i < j.size(); ++i) {
    const auto& k = j[i];
    const std::string where = "stick timeline: key " + std::to_string(i);
    if (!k.is_object() || !k.contains("time") || !k["time"].is_number() || !k.contains("value"))
      throw InputFormatError(where + " needs \"time\" (seconds) and \"value\" ([x, y])");
    const auto& v = k["value"];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
      throw InputFormatError(where + ": \"value\" must be [x, y]");
    const double x = v[0].get<double>(), y = v[1].get<double>();
    // The negated comparison also rejects NaN.
    if (!(std::abs(x) <= 1e6 && std::abs(y) <= 1e6))  // also keeps the float conversion defined
      throw InputFormatError(where + ": the value must be finite");
    Key key{k["time"].get<double>(), {float(x), float(y)}};
    if (!std::isfinite(key.time) || key.time < 0.0 || !Finite(key.value))
      throw InputFormatError(where + ": time must be a number of seconds from 0 on, and the value finite");
    keys.push_back(key);
  }
  return std::make_shared<ScriptedStick>(std::move(keys));
}

// The new start time is taken by the next Read, not here.
void ScriptedStick::Restart() { started_ = false; }

double ScriptedStick::Elapsed() const { return started_ ? Time::timelineTime() - start_ : 0.0; }

// True at once for an empty timeline. Read goes on returning the last key's value after this turns
// true.
bool ScriptedStick::finished() const { return keys_.empty() || Elapsed() > keys_.back().time; }

glm::vec2 ScriptedStick::Read() {
  // The first Read sets t to 0, so a key at time 0 takes effect in that very frame.
  if (!started_) {
    start_ = Time::timelineTime();
    started_ = true;
  }
  const double t = Elapsed();
  // The last key at or before t; keys are few, and a replay reads one per frame.
  auto after = std::upper_bound(keys_.begin(), keys_.end(), t, [](double time, const Key& k) { return time < k.time; });
  // With keys at 0, 1 and 2.5 and t = 1, the search stops at 2.5 and the key at 1 is used.
  return after == keys_.begin() ? glm::vec2(0.0f) : std::prev(after)->value;
}

glm::vec2 ControllerStick::Read() {
  if (!read_) return glm::vec2(0.0f);
  const glm::vec2 v = read_();
  if (!Finite(v)) return glm::vec2(0.0f);
  const float len = glm::length(v);
  // The upper limit keeps the divisor 1 - dz above zero.
  const float dz = std::clamp(deadZone_, 0.0f, 0.99f);
  if (len <= dz) return glm::vec2(0.0f);
  // With a dead zone of 0.15, a length of 0.575 becomes 0.425 / 0.85 = 0.5, so the value grows
  // from 0 without a jump at the edge.
  return v / len * std::min(1.0f, (len - dz) / (1.0f - dz));
}

// ---------------------------------------------------------------------------------------------
// The system

void InputSystem::Update() {
  InputState& s = State();
  for (InputDevice* d : s.devices) d->Poll();
  const double now = Time::unscaledTime();
  s.updating = true;
  const size_t count = s.actions.size();  // actions enabled by a callback start next frame
  // Walks by index because a callback may enable an action and make the vector reallocate.
  for (size_t i = 0; i < count; ++i)
    if (InputAction* a = s.actions[i]) a->Update(now);
  s.updating = false;
  std::erase(s.actions, nullptr);
}

const std::vector<InputDevice*>& InputSystem::devices() {
  Gamepad::current();
  Keyboard::current();
  return State().devices;
}

// The first device with a match wins. Null entries in the given list are skipped.
const InputControl* InputSystem::FindControl(std::string_view path, const std::vector<InputDevice*>* only) {
  for (InputDevice* d : only ? *only : devices())
    if (d)
      if (const InputControl* c = d->FindControl(path)) return c;
  return nullptr;
}

void InputSystem::Track(InputAction& action) {
  devices();  // makes the devices and hooks the frame
  auto& list = State().actions;
  // An action disabled and enabled again within a callback left a null behind, so it is appended
  // here, beyond the count Update took.
  if (std::find(list.begin(), list.end(), &action) == list.end()) list.push_back(&action);
}

void InputSystem::Untrack(InputAction& action) {
  InputState& s = State();
  // Erasing during an update would shift later actions under the running index, so the slot is
  // nulled and Update erases it afterwards.
  for (auto& a : s.actions)
    if (a == &action) a = nullptr;
  if (!s.updating) std::erase(s.actions, nullptr);
}

}  // namespace engine
