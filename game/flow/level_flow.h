// Moving from scene to scene: the level's start panel, the regular and bonus exits, the extra
// level count, the victory panel's continue button, the defeat panel's retry buttons, saving and
// returning from side scenes, a timed interstitial and a timed return.
//
// Which scene follows which is content: every button carries the build index it opens.
#pragma once

#include "engine/core/world.h"
#include "engine/media/animator.h"
#include "engine/media/audio.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"

#include <string>
#include <vector>

namespace hushwing::flow {

// The build index of the scene that is active now (still the one being left right after a
// scene request, because the switch happens after the frame).
int ActiveBuildIndex();
// Requests `buildIndex`, or build index 1 for 0 (a "SavedScene" never written).
void LoadSavedOrFirst(int buildIndex);
// One more level done or skipped: "UA_level" plus one, logged and passed to the milestones.
void CountLevelForMilestones();
// Reloads the active scene for another attempt: its start panel begins play at once, doing what
// PLAY does; the panel's name, goal and PLAY are for the first attempt.
void RestartActiveScene();
// Every way out of a level that sends the player on names where they go in "NewLevelId", so a
// relaunch resumes there and never at a level already won.
void StoreLevelGoneOnTo(int buildIndex);

// The HUD's level label. "NumberOfLevel" counts the exits already taken, so the level being played
// is the next one: a first level reads "LEVEL 1" while it is played and still when its exit is
// reached (the count then includes it).
std::string LevelLabel(int exitsCounted, bool reached);

class LevelLoad : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> inGamePanel;
  engine::Ref<engine::GameObject> deadZone;
  int onlevel = 0;

  void Awake() override;
  void Start() override;
  void StartLvl();
};

class GameManager : public engine::Behaviour {
 public:
  int levelLoad = 0;  // not read
  engine::Ref<engine::Button> startLevel;
  engine::Ref<engine::Animator> inGamePanel;

  void Start() override;
  void startLvl();
};

// What the exits share: the hero animators, the sparkle and the once-only removal.
class ExitBase : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> nextUi;
  engine::Ref<engine::GameObject> sparkleObj;
  engine::Ref<engine::Animator> playerAnim, plantPlayerAnim;

  void OnTriggerEnter(engine::Collider& other) override;

 protected:
  virtual void Reached() = 0;
  void HeroAtExit();        // "endPoint" on both hero models
  void SparkleAndRemove();  // the exit acts once
  bool reached_ = false;
};

// The regular exit.
class Sw_Next : public ExitBase {
 public:
  static inline int levelNumber = 0;    // the level number shown after "LEVEL "
  static inline int randomFinCoin = 0;  // the current level's coin reward

  engine::Ref<engine::Text> levleText;
  engine::Ref<engine::GameObject> plantBtnUi;
  engine::Ref<engine::Text> finCoin;
  engine::Ref<engine::AudioSource> sound;

  void Awake() override;
  void Update() override;

 protected:
  void Reached() override;
};

// A bonus-level exit that shows the reward and counts nothing.
class Sw_nextBonus : public ExitBase {
 public:
  static inline int randomFinCoin = 0;

  engine::Ref<engine::GameObject> plantBtnUi;
  engine::Ref<engine::Text> finCoin;

  void Awake() override;
  void Update() override;

 protected:
  void Reached() override;
};

// A bonus-level exit that doubles the pot and counts the level.
class BonusLvl_Exit : public ExitBase {
 public:
  static inline int levelNumber = 0;

  engine::Ref<engine::Text> levleText;
  engine::Ref<engine::Animator> plantBtnUi;

  void Awake() override;
  void Update() override;

 protected:
  void Reached() override;
};

// A trigger volume that counts one extra level.
class Singlelevelnumber : public engine::Behaviour {
 public:
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  bool counted_ = false;
};

// The victory panel's continue button.
class Next_scene : public engine::Behaviour {
 public:
  int iLeveltoLoad = 0;
  int victoryLevel = 0;
  bool flag = false;  // "NewLevelId" already set by this component

  void Next();
};

class Retry : public engine::Behaviour {
 public:
  void restartCurrentScene();
  void inters();
};

// Retry that gives back a level key.
class RetryKey : public engine::Behaviour {
 public:
  void retryKey();
  void inters();
};

class SaveScene : public engine::Behaviour {
 public:
  int iLeveltoLoad = 0;  // not read
  void Save();
};

// Opens "SavedScene" before its first frame.
class ToContinue : public engine::Behaviour {
 public:
  int sceneToContinue = 0;
  void Start() override;
};

// Opens `sceneToContinue` one second after its first frame.
class NextScene : public engine::Behaviour {
 public:
  int sceneToContinue = 0;
  void Start() override;
};

class Backto : public engine::Behaviour {
 public:
  int backtoscene = 0;
  void BackToGame();
};

class ChesttoBack : public engine::Behaviour {
 public:
  int backtoscene = 0;
  void BackToGame();
};

// Returns to "SavedScene" once `delayBefore` seconds have passed.
class chestback : public engine::Behaviour {
 public:
  float delayBefore = 1.0f;
  float timeElasped = 0.0f;
  int sceneToContinue = 0;
  int backtoscene = 0;  // not read
  void Update() override;
};

// The victory panel's stars, from what the player did in the level: one for reaching the exit,
// one for taking every coin, one for the level key. Counted when the panel comes up; `hint` says
// what a better run would take.
class VictoryStars : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::Image>> stars;
  engine::Ref<engine::Text> hint;
  engine::Color lit{1.0f, 0.8f, 0.18f, 1.0f};
  engine::Color unlit{0.78f, 0.76f, 0.72f, 0.55f};

  void OnEnable() override;
  // 1 to 3, and the hint for it, given what is left in the level.
  static int Count(bool coinsLeft, bool keyLeft);
  static const char* Hint(bool coinsLeft, bool keyLeft);
};

// Opens the level the campaign goes on to, the one a relaunch would open ("NewLevelId"): the way
// on from a stop between two levels, such as the chest room.
class ContinueCampaign : public engine::Behaviour {
 public:
  void Continue();
};

// The end of the campaign: the player's totals, then the next lap from the first level.
class CampaignComplete : public engine::Behaviour {
 public:
  engine::Ref<engine::Text> lapText, coinsText, levelsText, birdsText, keysText;

  void Awake() override;
  void NextLap();
};

// Requests an interstitial every frame once `delayBefore` seconds have passed; the ads policy
// decides when one is actually shown.
class Sw_Inter : public engine::Behaviour {
 public:
  float delayBefore = 30.0f;
  float timeElasped = 0.0f;
  void Update() override;
};

}  // namespace hushwing::flow
