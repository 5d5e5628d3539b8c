// A tape of what trigger components do, in order: animation triggers, objects switched on or off
// or destroyed, clones made, sounds played and haptic pulses. Animators are either one shared
// animator (so the tape shows the order of everything) or one animator per field, named after it
// (so the tape shows which field got which trigger).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/media/animator.h"
#include "engine/media/audio.h"
#include "engine/media/haptics.h"

namespace hushwing::testing {

class EffectsTape;

// Logs its object's activation, deactivation, destruction and (as a clone) creation.
class TapeMark : public engine::Behaviour {
 public:
  static inline EffectsTape* tape = nullptr;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

class EffectsTape {
  struct SoundTape final : engine::AudioBackend {
    explicit SoundTape(EffectsTape& t) : tape(t) {}
    EffectsTape& tape;
    uint64_t Play(const engine::AudioClip& clip, float, bool, const engine::AudioSource&) override {
      tape.Note("sound:" + clip.name);
      return ++voices;
    }
    void Stop(uint64_t) override {}
    bool IsPlaying(uint64_t) const override { return false; }
    uint64_t voices = 0;
  };
  struct PulseTape final : engine::HapticsBackend {
    explicit PulseTape(EffectsTape& t) : tape(t) {}
    EffectsTape& tape;
    void SoftImpact() override { tape.Note("haptic"); }
  };

 public:
  explicit EffectsTape(bool sharedAnimator) : shared_(sharedAnimator) {
    TapeMark::tape = this;
    engine::Audio::SetBackend(std::make_shared<SoundTape>(*this));
    engine::Haptics::SetBackend(std::make_shared<PulseTape>(*this));
  }
  ~EffectsTape() {
    TapeMark::tape = nullptr;
    engine::Audio::SetBackend(nullptr);
    engine::Haptics::SetBackend(nullptr);
  }
  EffectsTape(const EffectsTape&) = delete;
  EffectsTape& operator=(const EffectsTape&) = delete;

  // The animator that the component's `field` points at.
  engine::Animator* Anim(const std::string& field) {
    const std::string key = shared_ ? "Shared" : field;
    auto it = animators_.find(key);
    if (it != animators_.end()) return it->second;
    engine::Animator& a = engine::World::Get().CreateGameObject(key).AddComponent<engine::Animator>();
    animators_[key] = &a;
    return &a;
  }
  // A scene object whose changes the tape logs under `name`.
  engine::GameObject* Obj(const std::string& name, bool active = true) {
    engine::GameObject& go = engine::World::Get().CreateGameObject(name);
    go.AddComponent<TapeMark>();
    go.SetActive(active);
    return &go;
  }
  // A template whose clones log "clone:<name>".
  engine::GameObject* Template(const std::string& name) {
    engine::GameObject& go = engine::World::Get().CreateAsset(name);
    go.AddComponent<TapeMark>();
    return &go;
  }
  engine::AudioSource* Sound(const std::string& clip) {
    auto& s = engine::World::Get().CreateGameObject("Audio:" + clip).AddComponent<engine::AudioSource>();
    s.playOnAwake = false;
    s.clip.name = clip;
    return &s;
  }

  void Start() { recording_ = true; }
  void Note(std::string what) {
    if (recording_) marks_.emplace_back(TriggerCount(), std::move(what));
  }

  // What the tape saw. Shared animator: everything in order. Separate animators: the triggers as
  // "field.trigger", grouped by field (fields sorted, each in order), then the other effects in order.
  std::vector<std::string> Sequence() const {
    std::vector<std::string> triggers;
    for (const auto& [field, a] : animators_)
      for (const std::string& t : a->triggers()) triggers.push_back(shared_ ? t : field + "." + t);
    std::vector<std::string> out;
    if (!shared_) {
      out = triggers;
      for (const auto& mark : marks_) out.push_back(mark.second);
      return out;
    }
    size_t m = 0;
    for (size_t i = 0; i <= triggers.size(); ++i) {
      while (m < marks_.size() && marks_[m].first == i) out.push_back(marks_[m++].second);
      if (i < triggers.size()) out.push_back(triggers[i]);
    }
    return out;
  }

  // The sequence `Sequence()` should give for the effects `expected` ("field.trigger" or others).
  std::vector<std::string> Expect(const std::vector<std::string>& expected) const {
    std::vector<std::string> out, others;
    std::map<std::string, std::vector<std::string>> byField;
    for (const std::string& e : expected) {
      const size_t dot = e.find('.');
      if (dot == std::string::npos) {
        (shared_ ? out : others).push_back(e);
      } else if (shared_) {
        out.push_back(e.substr(dot + 1));
      } else {
        byField[e.substr(0, dot)].push_back(e);
      }
    }
    if (shared_) return out;
    for (auto& [field, list] : byField) out.insert(out.end(), list.begin(), list.end());
    out.insert(out.end(), others.begin(), others.end());
    return out;
  }

 private:
  size_t TriggerCount() const {
    size_t n = 0;
    for (const auto& [field, a] : animators_) n += a->triggers().size();
    return n;
  }
  bool shared_;
  bool recording_ = false;
  std::map<std::string, engine::Animator*> animators_;
  std::vector<std::pair<size_t, std::string>> marks_;  // (triggers set before it, what)
};

// Clones log their creation only.
inline bool IsClone(const engine::GameObject& go) { return go.name().ends_with("(Clone)"); }
inline void TapeMark::Awake() {
  const std::string& name = gameObject().name();
  if (tape && IsClone(gameObject())) tape->Note("clone:" + name.substr(0, name.size() - 7));
}
inline void TapeMark::OnEnable() {
  if (tape && !IsClone(gameObject())) tape->Note("on:" + gameObject().name());
}
inline void TapeMark::OnDisable() {
  if (tape && !IsClone(gameObject())) tape->Note("off:" + gameObject().name());
}
inline void TapeMark::OnDestroy() {
  if (tape && !IsClone(gameObject())) tape->Note("destroyed:" + gameObject().name());
}

}  // namespace hushwing::testing
