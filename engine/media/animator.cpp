/*
 * Runs scripted reactions to named triggers. JSON is read into reactions, each a trigger name with
 * a list of actions, and checked while reading. The setters store parameters by name and log each
 * call in a history that can be queried later. LateUpdate first counts down delayed actions, then
 * uses up the set triggers that a reaction names, running their actions at once or queueing them.
 * Nothing reacts inside SetTrigger itself, so effects appear at the next LateUpdate with a
 * positive speed.
 */
#include "engine/media/animator.h"

#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/media/audio.h"
#include "engine/media/tween.h"
#include "engine/physics/physics.h"

namespace engine {

namespace {

struct ActionName {
  const char* name;
  AnimatorAction::Kind kind;
};
// Read and NameOf share this table, so a written name reads back as the same kind. A new kind
// needs an entry here and its name in kActionList, which is separate text for error messages.
constexpr ActionName kActionNames[] = {
    {"activate", AnimatorAction::Kind::Activate}, {"deactivate", AnimatorAction::Kind::Deactivate},
    {"move", AnimatorAction::Kind::Move},         {"turn", AnimatorAction::Kind::Turn},
    {"scale", AnimatorAction::Kind::Scale},       {"sound", AnimatorAction::Kind::Sound},
    {"enable", AnimatorAction::Kind::Enable},     {"disable", AnimatorAction::Kind::Disable},
    {"tag", AnimatorAction::Kind::Tag},           {"layer", AnimatorAction::Kind::Layer},
};
constexpr const char* kActionList = "activate, deactivate, enable, disable, tag, layer, move, turn, scale or sound";

const char* NameOf(AnimatorAction::Kind kind) {
  for (const ActionName& n : kActionNames)
    if (n.kind == kind) return n.name;
  return "?";
}

// These kinds take "to" and "time", and Run can tween them.
bool Moves(AnimatorAction::Kind k) {
  return k == AnimatorAction::Kind::Move || k == AnimatorAction::Kind::Turn || k == AnimatorAction::Kind::Scale;
}
// These kinds act on one component instead of a whole object, so Read, Write and Run treat their
// target apart.
bool Switches(AnimatorAction::Kind k) {
  return k == AnimatorAction::Kind::Enable || k == AnimatorAction::Kind::Disable;
}

// The key an action takes besides "do" and "target", if any.
const char* ValueKey(AnimatorAction::Kind k) {
  if (k == AnimatorAction::Kind::Tag) return "tag";
  if (k == AnimatorAction::Kind::Layer) return "layer";
  // Null means no extra key; callers test the pointer before comparing or looking it up.
  return nullptr;
}

}  // namespace

// Checks the shape first, then the allowed keys, then the values by kind. Lookups on a const json
// need the key to exist, so each required key is tested before it is read. An absent optional key
// leaves the field of v as it was.
void FieldTraits<AnimatorAction>::Read(const nlohmann::json& j, AnimatorAction& v, ReadContext& ctx) {
  if (!j.is_object() || !j.contains("do") || !j["do"].is_string())
    ctx.Fail(std::string("a reaction action needs \"do\": ") + kActionList);
  const std::string what = j["do"].get<std::string>();
  bool known = false;
  for (const ActionName& n : kActionNames)
    if (what == n.name) {
      v.kind = n.kind;
      known = true;
    }
  if (!known) ctx.Fail("unknown reaction action \"" + what + "\" (" + kActionList + ")");
  if (j.contains("delay")) {
    FieldTraits<float>::Read(j["delay"], v.delay, ctx);
    // Written as a negated comparison so that NaN is refused too.
    if (!(v.delay >= 0.0f)) ctx.Fail("reaction action \"" + what + "\": \"delay\" must not be negative");
  }
  const bool sound = v.kind == AnimatorAction::Kind::Sound;
  const char* valueKey = ValueKey(v.kind);
  for (auto& [key, _] : j.items()) {
    // For example, "move" accepts do, delay, target, to and time, while "sound" accepts do, delay
    // and source and refuses target.
    const bool allowed = key == "do" || key == "delay" || (sound ? key == "source" : key == "target") ||
                         (Moves(v.kind) && (key == "to" || key == "time")) || (valueKey && key == valueKey);
    if (!allowed) ctx.Fail("reaction action \"" + what + "\" does not take \"" + key + "\"");
  }
  if (sound) {
    if (!j.contains("source") || j["source"].is_null())
      ctx.Fail("reaction action \"sound\" needs a \"source\" (an AudioSource path)");
    FieldTraits<Ref<AudioSource>>::Read(j["source"], v.source, ctx);
    return;
  }
  if (Switches(v.kind)) {
    // The '#' splits the object path from the component name; a path without it would name only an
    // object.
    if (!j.contains("target") || !j["target"].is_string() ||
        j["target"].get<std::string>().find('#') == std::string::npos)
      ctx.Fail("reaction action \"" + what + "\" needs a \"target\" component path, e.g. \"Hero#PlayerController\"");
    FieldTraits<Ref<Component>>::Read(j["target"], v.component, ctx);
    return;
  }
  // The target is optional here: when it is left unset, Run uses the animator's own object.
  if (j.contains("target")) FieldTraits<Ref<GameObject>>::Read(j["target"], v.target, ctx);
  if (valueKey && !j.contains(valueKey)) ctx.Fail("reaction action \"" + what + "\" needs \"" + valueKey + "\"");
  if (v.kind == AnimatorAction::Kind::Tag) {
    FieldTraits<std::string>::Read(j["tag"], v.tag, ctx);
    return;
  }
  if (v.kind == AnimatorAction::Kind::Layer) {
    const nlohmann::json& layer = j["layer"];
    // A layer may be given by name or by number; a negative result from the name lookup means
    // there is no such layer.
    if (layer.is_string()) {
      v.layer = LayerMask::NameToLayer(layer.get<std::string>());
      if (v.layer < 0) ctx.Fail("reaction action \"layer\": no layer is named \"" + layer.get<std::string>() + "\"");
    } else {
      FieldTraits<int>::Read(layer, v.layer, ctx);
      if (v.layer < 0 || v.layer > 31) ctx.Fail("reaction action \"layer\": a layer is 0 to 31");
    }
    return;
  }
  // Activate and deactivate are complete at this point.
  if (!Moves(v.kind)) return;
  if (!j.contains("to")) ctx.Fail("reaction action \"" + what + "\" needs \"to\": [x, y, z]");
  FieldTraits<glm::vec3>::Read(j["to"], v.to, ctx);
  if (j.contains("time")) {
    FieldTraits<float>::Read(j["time"], v.time, ctx);
    if (v.time < 0.0f) ctx.Fail("reaction action \"" + what + "\": \"time\" must not be negative");
  }
}

// Leaves out a zero delay and an unset target, which Read accepts as absent. A layer is written as
// its number even if it was read by name.
nlohmann::json FieldTraits<AnimatorAction>::Write(const AnimatorAction& v) {
  nlohmann::json j{{"do", NameOf(v.kind)}};
  if (v.delay > 0.0f) j["delay"] = v.delay;
  if (v.kind == AnimatorAction::Kind::Sound) {
    j["source"] = FieldTraits<Ref<AudioSource>>::Write(v.source);
    return j;
  }
  if (Switches(v.kind)) {
    j["target"] = FieldTraits<Ref<Component>>::Write(v.component);
    return j;
  }
  if (v.target.id().index != 0) j["target"] = FieldTraits<Ref<GameObject>>::Write(v.target);
  if (v.kind == AnimatorAction::Kind::Tag) j["tag"] = v.tag;
  if (v.kind == AnimatorAction::Kind::Layer) j["layer"] = v.layer;
  if (Moves(v.kind)) {
    j["to"] = FieldTraits<glm::vec3>::Write(v.to);
    j["time"] = v.time;
  }
  return j;
}

// Handles all three references without looking at the kind, so a new reference field must be added
// here as well.
void FieldTraits<AnimatorAction>::Remap(AnimatorAction& v, const RemapTable& table) {
  FieldTraits<Ref<GameObject>>::Remap(v.target, table);
  FieldTraits<Ref<Component>>::Remap(v.component, table);
  FieldTraits<Ref<AudioSource>>::Remap(v.source, table);
}

void FieldTraits<AnimatorReaction>::Read(const nlohmann::json& j, AnimatorReaction& v, ReadContext& ctx) {
  if (!j.is_object() || !j.contains("trigger") || !j["trigger"].is_string() || j["trigger"].get<std::string>().empty())
    ctx.Fail("a reaction needs a \"trigger\" name and a list of \"actions\"");
  for (auto& [key, _] : j.items())
    if (key != "trigger" && key != "actions") ctx.Fail("a reaction has unknown key \"" + key + "\"");
  // Stored before the actions are checked so that the next error can name the reaction.
  v.trigger = j["trigger"].get<std::string>();
  if (!j.contains("actions")) ctx.Fail("reaction \"" + v.trigger + "\" needs a list of \"actions\"");
  FieldTraits<std::vector<AnimatorAction>>::Read(j["actions"], v.actions, ctx);
}

nlohmann::json FieldTraits<AnimatorReaction>::Write(const AnimatorReaction& v) {
  return {{"trigger", v.trigger}, {"actions", FieldTraits<std::vector<AnimatorAction>>::Write(v.actions)}};
}

void FieldTraits<AnimatorReaction>::Remap(AnimatorReaction& v, const RemapTable& table) {
  FieldTraits<std::vector<AnimatorAction>>::Remap(v.actions, table);
}

// ---------------------------------------------------------------------------------------------
// Parameters and records

using Kind = AnimatorRecord::Kind;

// Name and kind together identify a parameter, so a float and a bool may share a name. New ones go
// at the end, which keeps the indices held by the history valid. The append can move the storage,
// so callers keep the index and not a reference.
uint32_t Animator::Slot(std::string_view name, Kind kind) {
  for (uint32_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].kind == kind && parameters_[i].name == name) return i;
  parameters_.push_back(Parameter{std::string(name), kind});
  return uint32_t(parameters_.size() - 1);
}

// Unlike Slot, a lookup never creates the parameter, so getters can be const and report zero or
// false for an unknown name.
const Animator::Parameter* Animator::Find(std::string_view name, Kind kind) const {
  for (const Parameter& p : parameters_)
    if (p.kind == kind && p.name == name) return &p;
  return nullptr;
}

void Animator::Record(uint32_t parameter, Kind kind, float value) {
  // Drops the older half in one go, so the shift is not paid on every call. With a limit of 100,
  // the 101st record finds 100 entries, erases 50 and leaves 51.
  if (history_.size() >= kRecordLimit) history_.erase(history_.begin(), history_.begin() + kRecordLimit / 2);
  history_.push_back(Entry{parameter, kind, value});
}

// Setting a trigger twice before LateUpdate gives two records but one reaction. A trigger that no
// reaction names stays set until ResetTrigger.
void Animator::SetTrigger(std::string_view name) {
  uint32_t i = Slot(name, Kind::Trigger);
  parameters_[i].value = 1.0f;
  Record(i, Kind::Trigger, 1.0f);
}

void Animator::ResetTrigger(std::string_view name) {
  uint32_t i = Slot(name, Kind::Trigger);
  parameters_[i].value = 0.0f;
  // Uses the trigger's slot but logs its own kind, so triggers() does not count a reset as a
  // firing.
  Record(i, Kind::ResetTrigger, 0.0f);
}

bool Animator::IsTriggerSet(std::string_view name) const {
  const Parameter* p = Find(name, Kind::Trigger);
  return p && p->value != 0.0f;
}

void Animator::SetFloat(std::string_view name, float value) {
  uint32_t i = Slot(name, Kind::Float);
  parameters_[i].value = value;
  Record(i, Kind::Float, value);
}

float Animator::GetFloat(std::string_view name) const {
  const Parameter* p = Find(name, Kind::Float);
  return p ? p->value : 0.0f;
}

void Animator::SetBool(std::string_view name, bool value) {
  uint32_t i = Slot(name, Kind::Bool);
  parameters_[i].value = value ? 1.0f : 0.0f;
  Record(i, Kind::Bool, parameters_[i].value);
}

bool Animator::GetBool(std::string_view name) const {
  const Parameter* p = Find(name, Kind::Bool);
  return p && p->value != 0.0f;
}

void Animator::SetInteger(std::string_view name, int value) {
  uint32_t i = Slot(name, Kind::Int);
  parameters_[i].integer = value;
  // The parameter keeps the exact int, while the record holds a float, which is exact only up to
  // 2^24: 16777217 is logged as 16777216.
  Record(i, Kind::Int, float(value));
}

int Animator::GetInteger(std::string_view name) const {
  const Parameter* p = Find(name, Kind::Int);
  return p ? p->integer : 0;
}

// Copies the names out, so the result stays valid when the history is trimmed.
std::vector<AnimatorRecord> Animator::records() const {
  std::vector<AnimatorRecord> out;
  out.reserve(history_.size());
  for (const Entry& e : history_) out.push_back(AnimatorRecord{parameters_[e.parameter].name, e.kind, e.value});
  return out;
}

// Lists triggers in the order they were set, repeats included, whether or not a reaction has used
// them up.
std::vector<std::string> Animator::triggers() const {
  std::vector<std::string> out;
  for (const Entry& e : history_)
    if (e.kind == Kind::Trigger) out.push_back(parameters_[e.parameter].name);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Reactions

void Animator::LateUpdate() {
  // A speed of zero, below zero or NaN pauses everything: delays stop counting and triggers stay
  // set until speed is positive. This also keeps the divisions by speed in React and Run valid.
  if (!(speed > 0.0f) || reactions.empty()) return;
  // Delayed actions first, so one scheduled this frame waits at least a frame. Running an action
  // may set triggers here, but it never schedules: index, and remove by swapping with the last.
  const float dt = engine::Time::deltaTime();
  for (size_t d = 0; d < delayed_.size();) {
    delayed_[d].left -= dt;
    if (delayed_[d].left > 0.0f) {
      ++d;
      continue;
    }
    // Copied because its slot is overwritten next. d stays put so the entry moved in is counted
    // down too: with A, B and C all due, they run as A, C, B.
    const Delayed due = delayed_[d];
    delayed_[d] = delayed_.back();
    delayed_.pop_back();
    // The reactions may have been changed during the wait, so an index past the end is dropped.
    if (due.reaction < reactions.size() && due.action < reactions[due.reaction].actions.size())
      Run(reactions[due.reaction].actions[due.action]);
  }
  // A reaction may enable objects whose OnEnable sets triggers here: index, do not hold references.
  for (size_t i = 0; i < parameters_.size(); ++i) {
    if (parameters_[i].kind != Kind::Trigger || parameters_[i].value == 0.0f) continue;
    bool consumed = false;
    for (size_t r = 0; r < reactions.size(); ++r) {
      if (reactions[r].trigger != parameters_[i].name) continue;
      // Cleared before the actions run, so an action that sets the same trigger again is kept for
      // the next frame. Clearing once is enough for several reactions that share the trigger; they
      // run in list order.
      if (!consumed) parameters_[i].value = 0.0f;
      consumed = true;
      React(uint32_t(r));
    }
  }
}

void Animator::React(uint32_t reaction) {
  for (uint32_t i = 0; i < reactions[reaction].actions.size(); ++i) {
    const AnimatorAction& a = reactions[reaction].actions[i];
    if (!(a.delay > 0.0f)) {
      Run(a);
      continue;
    }
    bool waiting = false;
    // An action already waiting is not queued again, and its countdown does not restart: with a
    // delay of 1 second, a second trigger at 0.4 still gives one run at about 1.
    for (const Delayed& d : delayed_) waiting = waiting || (d.reaction == reaction && d.action == i);
    // The speed is applied when queueing, so a delay of 2 at speed 2 waits 1 second, and later
    // speed changes do not alter it.
    if (!waiting) delayed_.push_back(Delayed{reaction, i, a.delay / speed});
  }
}

// References are resolved now, not when queued, so a sound or component that no longer resolves is
// skipped quietly.
void Animator::Run(const AnimatorAction& a) {
  if (a.kind == AnimatorAction::Kind::Sound) {
    if (AudioSource* s = a.source.get()) s->Play();
    return;
  }
  if (Switches(a.kind)) {
    if (Component* c = a.component.get()) c->set_enabled(a.kind == AnimatorAction::Kind::Enable);
    return;
  }
  // Index 0 means no target was given, which selects the animator's own object. A target that was
  // given but is gone must not fall back to it.
  GameObject* target = a.target.id().index == 0 ? &gameObject() : a.target.get();
  if (!target) return;  // the target was destroyed
  Transform& t = target->transform();
  // Fixed when the tween starts: a time of 1 at speed 2 lasts half a second. Zero sets the end
  // value directly.
  const float duration = a.time / speed;
  switch (a.kind) {
    case AnimatorAction::Kind::Activate: target->SetActive(true); break;
    case AnimatorAction::Kind::Deactivate: target->SetActive(false); break;
    case AnimatorAction::Kind::Tag: target->set_tag(a.tag); break;
    case AnimatorAction::Kind::Layer: target->set_layer(a.layer); break;
    case AnimatorAction::Kind::Move:
      if (duration > 0.0f)
        Tween::LocalMove(t, a.to, duration);
      else
        t.set_localPosition(a.to);
      break;
    case AnimatorAction::Kind::Turn:
      if (duration > 0.0f)
        Tween::LocalRotate(t, a.to, duration);
      else
        t.set_localEulerAngles(a.to);
      break;
    case AnimatorAction::Kind::Scale:
      if (duration > 0.0f)
        Tween::Scale(t, a.to, duration);
      else
        t.set_localScale(a.to);
      break;
    // These kinds have already returned above.
    case AnimatorAction::Kind::Sound:
    case AnimatorAction::Kind::Enable:
    case AnimatorAction::Kind::Disable: break;
  }
}

// Registers the settings alone; parameters, history and waiting actions are run-time state.
void Animator::Register(TypeBuilder<Animator>& type) {
  type.Field("speed", &Animator::speed).Field("reactions", &Animator::reactions);
}

HUSHWING_COMPONENT(Animator) { Animator::Register(type); }

}  // namespace engine
