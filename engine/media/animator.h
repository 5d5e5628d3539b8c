// Animator: named triggers and float, bool and int parameters, with a record of every set in
// order (what tests look at), and content reactions that show what a trigger did.
//
// Content:
//   {"type": "Animator", "speed": 1,
//    "reactions": [{"trigger": "Death", "actions": [
//        {"do": "deactivate", "target": "Hero/Model"},
//        {"do": "move", "target": "Panel", "to": [0, 0, 0], "time": 0.5},
//        {"do": "turn", "to": [0, 90, 0], "time": 1},          (no target: the animator's object)
//        {"do": "scale", "to": [1, 1, 1], "time": 0.3},
//        {"do": "activate", "target": "Effects/Spark"},
//        {"do": "disable", "target": "Hero/Bird#PlayerController"},   (enable/disable: a component)
//        {"do": "tag", "target": "Hero/Bird", "tag": "Caught"},
//        {"do": "layer", "target": "Hero/Bird", "layer": "Caught"},   (a layer name or number)
//        {"do": "sound", "source": "Audio#AudioSource"},
//        {"do": "activate", "target": "Panel", "delay": 1}]}]}     (any action: "delay" seconds later)
//
// "move" and "turn" are local position and local Euler angles; "time" is seconds of game time at
// speed 1 (0 or absent: at once). "delay" holds an action back by that many seconds of game time at
// speed 1; a delayed action still waiting when its trigger comes again keeps its first deadline, and
// it waits while the animator is disabled or inactive. Triggers are taken up once per frame, in the animator's late
// update, while it is enabled, active and its speed is above 0: a trigger with reactions runs them
// and resets; one without stays set until ResetTrigger, so a trigger fired before its reaction
// exists is not lost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/field_traits.h"
#include "engine/core/object.h"

namespace engine {

class AudioSource;
template <typename T>
class TypeBuilder;

struct AnimatorAction {
  enum class Kind { Activate, Deactivate, Enable, Disable, Tag, Layer, Move, Turn, Scale, Sound };
  Kind kind = Kind::Activate;
  Ref<GameObject> target;    // none: the animator's own object
  Ref<Component> component;  // enable and disable
  glm::vec3 to{0.0f};
  float time = 0.0f;
  float delay = 0.0f;
  std::string tag;
  int layer = 0;
  Ref<AudioSource> source;
};

struct AnimatorReaction {
  std::string trigger;
  std::vector<AnimatorAction> actions;
};

template <>
struct FieldTraits<AnimatorAction> {
  static constexpr bool kHasRefs = true;
  static const char* Name() { return "animator action"; }
  static void Read(const nlohmann::json& j, AnimatorAction& v, ReadContext& ctx);
  static nlohmann::json Write(const AnimatorAction& v);
  static void Remap(AnimatorAction& v, const RemapTable& table);
};

template <>
struct FieldTraits<AnimatorReaction> {
  static constexpr bool kHasRefs = true;
  static const char* Name() { return "animator reaction"; }
  static void Read(const nlohmann::json& j, AnimatorReaction& v, ReadContext& ctx);
  static nlohmann::json Write(const AnimatorReaction& v);
  static void Remap(AnimatorReaction& v, const RemapTable& table);
};

struct AnimatorRecord {
  enum class Kind { Trigger, ResetTrigger, Float, Bool, Int };
  std::string name;
  Kind kind = Kind::Trigger;
  float value = 0.0f;  // 1 for a trigger, 0 for a reset, the bool as 0 or 1
  friend bool operator==(const AnimatorRecord&, const AnimatorRecord&) = default;
};

class Animator : public Component {
 public:
  // The records are bounded and reserved whole up front, with room for a few parameters: setting
  // one allocates nothing in a frame, the first time a guard sees the hero included.
  Animator() {
    history_.reserve(kRecordLimit);
    parameters_.reserve(kParameterRoom);
    delayed_.reserve(kParameterRoom);
  }

  float speed = 1.0f;
  std::vector<AnimatorReaction> reactions;

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;  // 0 when never set
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;

  // Every set since the last ClearRecords, oldest first. Past kRecordLimit the older half is dropped.
  std::vector<AnimatorRecord> records() const;
  // Names of the triggers set, in order (a shorthand for tests).
  std::vector<std::string> triggers() const;
  size_t recordCount() const { return history_.size(); }
  void ClearRecords() { history_.clear(); }
  static constexpr size_t kRecordLimit = 1024;
  static constexpr size_t kParameterRoom = 16;

  void LateUpdate() override;

  static void Register(TypeBuilder<Animator>& type);

 private:
  struct Parameter {
    std::string name;
    AnimatorRecord::Kind kind;  // Trigger, Float, Bool or Int
    float value = 0.0f;
    int integer = 0;
  };
  struct Entry {
    uint32_t parameter;
    AnimatorRecord::Kind kind;
    float value;
  };
  uint32_t Slot(std::string_view name, AnimatorRecord::Kind kind);
  const Parameter* Find(std::string_view name, AnimatorRecord::Kind kind) const;
  void Record(uint32_t parameter, AnimatorRecord::Kind kind, float value);
  void React(uint32_t reaction);
  void Run(const AnimatorAction& action);
  struct Delayed {
    uint32_t reaction;
    uint32_t action;
    float left;  // seconds of game time
  };

  std::vector<Parameter> parameters_;
  std::vector<Entry> history_;
  std::vector<Delayed> delayed_;
};

}  // namespace engine
