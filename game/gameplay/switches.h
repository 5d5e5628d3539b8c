// Puzzle pieces: pressure switches, keys, gates, booths, current switches, sound pads and
// vanishing objects. Each waits for a collider with its tag to enter its trigger volume and shows
// the result through animation triggers, objects switched on or off, effect clones and sounds.
// None disables itself: unless it destroys its own object, a second entry repeats the effects.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/media/animator.h"
#include "engine/media/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"

namespace hushwing::gameplay {

using AnimatorRef = engine::Ref<engine::Animator>;
using ObjectRef = engine::Ref<engine::GameObject>;
using SoundRef = engine::Ref<engine::AudioSource>;

class Switch : public engine::Behaviour {
 public:
  AnimatorRef myAnimationController;
  void OnTriggerEnter(engine::Collider& other) override;
};

class SwitchKey : public engine::Behaviour {
 public:
  ObjectRef sparkleObj;
  ObjectRef Trigger;
  SoundRef sound;
  void OnTriggerEnter(engine::Collider& other) override;
};

// Worked by the hero's plant disguise only.
class SwitchPlant : public engine::Behaviour {
 public:
  AnimatorRef myAnimationController;
  void OnTriggerEnter(engine::Collider& other) override;
};

class Sw_Plant_Des : public engine::Behaviour {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

class Plant_Key : public engine::Behaviour {
 public:
  ObjectRef sparkleKey, sparkleHole, sparkleBars;
  ObjectRef Key, KeyTrigger;
  AnimatorRef Hole;
  ObjectRef Bars;
  SoundRef sound;
  void OnTriggerEnter(engine::Collider& other) override;
};

// A button that a key object works; it opens the gate too.
class Sw_Button : public engine::Behaviour {
 public:
  ObjectRef sparkleObj;
  AnimatorRef myAnimator, KeyAnimator, plantKeyAnimator, GateAnimator;
  SoundRef sound;
  void OnTriggerEnter(engine::Collider& other) override;
};

class Sw_Gate : public engine::Behaviour {
 public:
  AnimatorRef myAnimationController, GateAnim;
  void OnTriggerEnter(engine::Collider& other) override;
};

class Sw_Key_Collect : public engine::Behaviour {
 public:
  AnimatorRef KeyActive;
  void OnTriggerEnter(engine::Collider& other) override;
};

// Reacts differently to the hero and to its plant disguise.
class Sw_Blocks : public engine::Behaviour {
 public:
  AnimatorRef AnimCont;
  void OnTriggerEnter(engine::Collider& other) override;
};

class Sw_Booth : public engine::Behaviour {
 public:
  AnimatorRef boothOpen;
  void OnTriggerEnter(engine::Collider& other) override;
};

class Sw_BoothClose : public engine::Behaviour {
 public:
  AnimatorRef boothClose;
  void OnTriggerEnter(engine::Collider& other) override;
};

// Beam-operated buttons.
class PButt_1 : public engine::Behaviour {
 public:
  AnimatorRef currentAnim;
  void OnTriggerEnter(engine::Collider& other) override;
};

class PButt_2 : public engine::Behaviour {
 public:
  AnimatorRef currentAnim;
  void OnTriggerEnter(engine::Collider& other) override;
};

class Sw_Power_Button : public engine::Behaviour {
 public:
  AnimatorRef myAnimationController;
  SoundRef sound;
  void OnTriggerEnter(engine::Collider& other) override;
};

// Turns a current off.
class SW_Current_Off : public engine::Behaviour {
 public:
  AnimatorRef currentAnim;
  SoundRef sound;
  void OnTriggerEnter(engine::Collider& other) override;
};

// A beam reaching it drops a cage.
class Sw_Happener : public engine::Behaviour {
 public:
  ObjectRef cageObj;
  void OnTriggerEnter(engine::Collider& other) override;
};

class Sw_DesHAp : public engine::Behaviour {
 public:
  ObjectRef sparkleObj;
  SoundRef sound;
  void OnTriggerEnter(engine::Collider& other) override;
};

class SwPlayerDes : public engine::Behaviour {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

class Sw_Sound : public engine::Behaviour {
 public:
  SoundRef sound;
  void OnTriggerEnter(engine::Collider& other) override;
};

class Sw_Sound_Block : public engine::Behaviour {
 public:
  SoundRef sound;
  void OnTriggerEnter(engine::Collider& other) override;
};

class Sound_DelayDesy : public engine::Behaviour {
 public:
  SoundRef sound;
  void OnTriggerEnter(engine::Collider& other) override;
};

// Shows material[1] while the hero is the last thing that bumped into it, material[0] otherwise.
class Power_Button : public engine::Behaviour {
 public:
  std::vector<engine::Material> material;  // entries 0 and 1 are used
  engine::Ref<engine::Renderer> rend;      // this object's renderer, fetched at start

  void Start() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  void Show(size_t index);
};

// Two interface buttons of a level, each setting its trigger.
class cbtreeone : public engine::Behaviour {
 public:
  AnimatorRef boxsetone;
  void setone();
  void setTwo();
};

}  // namespace hushwing::gameplay
