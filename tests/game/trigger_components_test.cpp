// The trigger family of hazards, switches, keys, doors and teleports, through real trigger
// volumes: which tag works each one, and what it does, in order.
#include <functional>
#include <string>
#include <vector>

#include "effects_tape.h"
#include "engine/core/registry.h"
#include "engine/physics/physics.h"
#include "fixture.h"
#include "game/gameplay/hazards.h"
#include "game/gameplay/switches.h"
#include "game/gameplay/teleport.h"

using namespace engine;
using namespace hushwing::gameplay;
using hushwing::testing::EffectsTape;
using hushwing::testing::TapeMark;

// Drives trigger components through real physics contacts and checks their effects. A table pairs
// a component with a tag that works it, a tag that must not, a function that wires its fields to a
// recording tape, and the effects expected in order. One parameterised test walks that table,
// resetting the world for each row. The tests after it cover what a single frame cannot show:
// delays, repeated entries, positions, materials and calls by name. They all rely on a 0.02 s
// clock step, so that one frame is one physics step and a body placed in a volume is reported by
// the next frame.
HUSHWING_COMPONENT(TapeMark) {}

namespace {

// One row of the table. A component that answers to two tags gets two rows, as Sw_Blocks does for
// "Player" and "CoolPlant".
struct Case {
  // Used only in the failure trace. The type under test is the one that `wire` adds, so the two
  // must be kept in step by hand.
  const char* component;
  const char* tag;       // the tag that works it
  const char* otherTag;  // a tag that must not
  // Adds the component to `self` and fills its fields. It runs before the world's first frame, so
  // the component has its references by the time it starts.
  std::function<void(GameObject& self, EffectsTape& t)> wire;
  // The whole recording is compared with this list, so an extra, missing or reordered effect fails
  // the row.
  std::vector<std::string> effects;  // "field.Trigger", "sound:clip", "haptic", "on:/off:/clone:/destroyed:name"
};

// Keeps the rows short. It returns the new component by reference so that a row can fill its
// fields in place.
template <typename T>
T& Add(GameObject& self) {
  return self.AddComponent<T>();
}

// Built once and shared by both runs of the parameterised test. Rows must therefore hold no world
// objects: their lambdas create what they need when called, in the world that is current then, and
// so outlive the resets between rows.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"SW_ShockDeath",
       "Player",
       "CoolPlant",
       [](GameObject& s, EffectsTape& t) {
         auto& c = Add<SW_ShockDeath>(s);
         c.shockPalyerAnim = t.Anim("shockPalyerAnim");
         c.shockPlantAnim = t.Anim("shockPlantAnim");
         c.shockUiAnim = t.Anim("shockUiAnim");
         // Left active, since the expected effect is that it gets switched off ("off:Poda").
         c.Poda = t.Obj("Poda");
         c.sound = t.Sound("zap");
       },
       {"shockPalyerAnim.Death", "shockPlantAnim.Death", "shockUiAnim.Retry", "off:Poda", "sound:zap", "haptic"}},
      {"Sw_Enemy",
       "Player",
       "CoolPlant",
       [](GameObject& s, EffectsTape& t) {
         // Fields are filled here in a different order from the one in which they fire: RetryUi is
         // expected second, before selfStop and CeleBaby. The effects list alone fixes the order.
         auto& c = Add<Sw_Enemy>(s);
         c.PlayerDeath = t.Anim("PlayerDeath");
         c.selfStop = t.Anim("selfStop");
         c.CeleBaby = t.Anim("CeleBaby");
         c.RetryUi = t.Anim("RetryUi");
       },
       {"PlayerDeath.Death", "RetryUi.Retry", "selfStop.collOff", "CeleBaby.Cele"}},
      {"SW_ENEMY_DOWN",
       "Baby",
       "BabyTwo",
       [](GameObject& s, EffectsTape& t) {
         // The foreign tag for this row is "BabyTwo", which begins with the working tag "Baby". A
         // prefix match in place of a whole-tag comparison would fail here.
         auto& c = Add<SW_ENEMY_DOWN>(s);
         c.Object = t.Anim("Object");
         c.inFunction = t.Anim("inFunction");
       },
       {"Object.DeathAnim", "inFunction.OffSys"}},
      {"SW_ENEMY_DOWN_Two",
       "BabyTwo",
       "Baby",
       [](GameObject& s, EffectsTape& t) {
         // Mirrors the row above with the tags swapped, so the two components cannot be exchanged
         // unnoticed even though their effects are the same.
         auto& c = Add<SW_ENEMY_DOWN_Two>(s);
         c.Object = t.Anim("Object");
         c.inFunction = t.Anim("inFunction");
       },
       {"Object.DeathAnim", "inFunction.OffSys"}},
      {"Sw_EnemyBaby_Two",
       "BabyTwo",
       "Baby",
       [](GameObject& s, EffectsTape& t) {
         auto& c = Add<Sw_EnemyBaby_Two>(s);
         c.Object = t.Anim("Object");
         c.inFunction = t.Anim("inFunction");
       },
       {"Object.DeathAnim", "inFunction.OffSys"}},
      {"Sw_Car",
       "Player",
       "CarHere",
       [](GameObject& s, EffectsTape& t) {
         auto& c = Add<Sw_Car>(s);
         c.carActiveAnim = t.Anim("carActiveAnim");
         c.plantActiveAnim = t.Anim("plantActiveAnim");
       },
       {"carActiveAnim.caron", "plantActiveAnim.caron"}},
      {"Sw_CarHit",
       "CarHere",
       "Player",
       [](GameObject& s, EffectsTape& t) {
         // carAgain must get "caron" before carAnim and carPlantAnim get "caroff". With a shared
         // animator, the test sees that order on a single animator.
         auto& c = Add<Sw_CarHit>(s);
         c.carAnim = t.Anim("carAnim");
         c.carAgain = t.Anim("carAgain");
         c.carPlantAnim = t.Anim("carPlantAnim");
         c.sparkleObj = t.Template("Sparkle");
         c.enemyAnim = t.Anim("enemyAnim");
         c.enemyobjectAnim = t.Anim("enemyobjectAnim");
         c.sound = t.Sound("crash");
       },
       {"carAgain.caron", "carAnim.caroff", "carPlantAnim.caroff", "enemyAnim.carHit", "enemyobjectAnim.carHit",
        "clone:Sparkle", "sound:crash"}},
      {"Sw_Destory",
       "CarHere",
       "Player",
       [](GameObject& s, EffectsTape&) { Add<Sw_Destory>(s); },
       {"off:Self", "destroyed:Self"}},
      {"ESW_BeamTurn_1",
       "TurnBeam",
       "Beam",
       [](GameObject& s, EffectsTape& t) { Add<ESW_BeamTurn_1>(s).myAnimator = t.Anim("myAnimator"); },
       {"myAnimator.TurnOne"}},
      {"Switch",
       "Player",
       "CoolPlant",
       [](GameObject& s, EffectsTape& t) { Add<Switch>(s).myAnimationController = t.Anim("myAnimationController"); },
       {"myAnimationController.Yes"}},
      {"SwitchKey",
       "Player",
       "Key",
       [](GameObject& s, EffectsTape& t) {
         // Here "Key" is the tag that must not work it: the player sets this one off, while
         // Sw_Button, Sw_Gate and Sw_Key_Collect react to the key itself.
         auto& c = Add<SwitchKey>(s);
         c.sparkleObj = t.Template("Sparkle");
         c.Trigger = t.Obj("Trigger");
         c.sound = t.Sound("chime");
       },
       {"clone:Sparkle", "off:Trigger", "sound:chime", "haptic"}},
      {"SwitchPlant",
       "CoolPlant",
       "Player",
       [](GameObject& s, EffectsTape& t) {
         Add<SwitchPlant>(s).myAnimationController = t.Anim("myAnimationController");
       },
       {"myAnimationController.PlantSize"}},
      {"Sw_Plant_Des",
       "CoolPlant",
       "Player",
       [](GameObject& s, EffectsTape&) { Add<Sw_Plant_Des>(s); },
       {"off:Self", "destroyed:Self"}},
      {"Plant_Key",
       "CoolPlant",
       "Player",
       [](GameObject& s, EffectsTape& t) {
         auto& c = Add<Plant_Key>(s);
         // The three sparkles start inactive (the `false`), so that switching them on is a change
         // the tape can record as "on:". Key, KeyTrigger and Bars start active for the opposite
         // reason, as they are expected to go "off:".
         c.sparkleKey = t.Obj("sparkleKey", false);
         c.sparkleHole = t.Obj("sparkleHole", false);
         c.sparkleBars = t.Obj("sparkleBars", false);
         c.Key = t.Obj("Key");
         c.KeyTrigger = t.Obj("KeyTrigger");
         // Hole is an animator and gets a trigger, while Bars on the next line is a plain object
         // that is switched off.
         c.Hole = t.Anim("Hole");
         c.Bars = t.Obj("Bars");
         c.sound = t.Sound("unlock");
       },
       {"sound:unlock", "on:sparkleKey", "on:sparkleHole", "on:sparkleBars", "off:Key", "off:KeyTrigger", "Hole.Yes",
        "off:Bars"}},
      {"Sw_Button",
       "Key",
       "Player",
       [](GameObject& s, EffectsTape& t) {
         auto& c = Add<Sw_Button>(s);
         c.sparkleObj = t.Template("Sparkle");
         c.myAnimator = t.Anim("myAnimator");
         c.KeyAnimator = t.Anim("KeyAnimator");
         c.plantKeyAnimator = t.Anim("plantKeyAnimator");
         c.GateAnimator = t.Anim("GateAnimator");
         c.sound = t.Sound("click");
       },
       {"sound:click", "clone:Sparkle", "myAnimator.Yes", "KeyAnimator.KeyOff", "plantKeyAnimator.KeyOff",
        "GateAnimator.Yes"}},
      {"Sw_Gate",
       "Key",
       "Player",
       [](GameObject& s, EffectsTape& t) {
         auto& c = Add<Sw_Gate>(s);
         c.myAnimationController = t.Anim("myAnimationController");
         c.GateAnim = t.Anim("GateAnim");
       },
       {"myAnimationController.Yes", "GateAnim.Yes"}},
      {"Sw_Key_Collect",
       "Key",
       "Player",
       [](GameObject& s, EffectsTape& t) { Add<Sw_Key_Collect>(s).KeyActive = t.Anim("KeyActive"); },
       {"KeyActive.KeyActive"}},
      {"Sw_Blocks",
       "Player",
       "Key",
       [](GameObject& s, EffectsTape& t) { Add<Sw_Blocks>(s).AnimCont = t.Anim("AnimCont"); },
       {"AnimCont.chick"}},
      {"Sw_Blocks",
       "CoolPlant",
       "Key",
       [](GameObject& s, EffectsTape& t) { Add<Sw_Blocks>(s).AnimCont = t.Anim("AnimCont"); },
       {"AnimCont.plant"}},
      {"Sw_Booth",
       "Player",
       "CoolPlant",
       [](GameObject& s, EffectsTape& t) { Add<Sw_Booth>(s).boothOpen = t.Anim("boothOpen"); },
       {"boothOpen.DoorYes"}},
      {"Sw_BoothClose",
       "Player",
       "CoolPlant",
       [](GameObject& s, EffectsTape& t) { Add<Sw_BoothClose>(s).boothClose = t.Anim("boothClose"); },
       {"boothClose.DoorClose"}},
      {"PButt_1",
       "Beam",
       "Player",
       [](GameObject& s, EffectsTape& t) { Add<PButt_1>(s).currentAnim = t.Anim("currentAnim"); },
       {"currentAnim.ButtonOne"}},
      {"PButt_2",
       "Beam",
       "Player",
       [](GameObject& s, EffectsTape& t) { Add<PButt_2>(s).currentAnim = t.Anim("currentAnim"); },
       {"currentAnim.ButtonTwo"}},
      {"Sw_Power_Button",
       "Player",
       "CoolPlant",
       [](GameObject& s, EffectsTape& t) {
         auto& c = Add<Sw_Power_Button>(s);
         c.myAnimationController = t.Anim("myAnimationController");
         c.sound = t.Sound("hum");
       },
       {"myAnimationController.Yes", "sound:hum"}},
      {"SW_Current_Off",
       "Player",
       "CoolPlant",
       [](GameObject& s, EffectsTape& t) {
         auto& c = Add<SW_Current_Off>(s);
         c.currentAnim = t.Anim("currentAnim");
         c.sound = t.Sound("off");
       },
       {"currentAnim.CurrOff", "sound:off"}},
      {"Sw_TelePoint",
       "Player",
       "CoolPlant",
       [](GameObject& s, EffectsTape& t) {
         auto& c = Add<Sw_TelePoint>(s);
         c.currentAnim = t.Anim("currentAnim");
         c.sparkleObj = t.Template("Sparkle");
       },
       {"currentAnim.CurrOff", "clone:Sparkle"}},
      {"Sw_Happener",
       "Beam",
       "Player",
       [](GameObject& s, EffectsTape& t) { Add<Sw_Happener>(s).cageObj = t.Template("Cage"); },
       {"clone:Cage"}},
      {"Sw_DesHAp",
       "Player",
       "CoolPlant",
       [](GameObject& s, EffectsTape& t) {
         // Self's destruction is missing from the effects because the comparison comes one frame
         // after the entry, well before 0.5 s. DelayedSelfDestructions checks the delay.
         auto& c = Add<Sw_DesHAp>(s);
         c.sparkleObj = t.Template("Sparkle");
         c.sound = t.Sound("pop");
       },
       {"clone:Sparkle", "sound:pop"}},  // its object goes 0.5 s later
      {"SwPlayerDes",
       "Player",
       "CoolPlant",
       [](GameObject& s, EffectsTape&) { Add<SwPlayerDes>(s); },
       {"off:Self", "destroyed:Self"}},
      {"Sw_Sound",
       "Player",
       "CoolPlant",
       [](GameObject& s, EffectsTape& t) { Add<Sw_Sound>(s).sound = t.Sound("tweet"); },
       {"sound:tweet"}},
      {"Sw_Sound_Block",
       "Player",
       "CoolPlant",
       [](GameObject& s, EffectsTape& t) { Add<Sw_Sound_Block>(s).sound = t.Sound("block"); },
       {"sound:block"}},
      {"Sound_DelayDesy",
       "Player",
       "CoolPlant",
       [](GameObject& s, EffectsTape& t) { Add<Sound_DelayDesy>(s).sound = t.Sound("ding"); },
       {"sound:ding"}},
      {"Teleport",
       "Player",
       "CoolPlant",
       [](GameObject& s, EffectsTape& t) {
         auto& c = Add<Teleport>(s);
         // The bird, the plant and the destination are created directly in the world and not
         // through the tape, so moving them adds nothing to the expected effects.
         // TeleportMovesBothFormsToTheDestinationKeepingRotations checks the positions. The
         // visitor that sets the pad off is a separate object from this bird.
         c.PlayerTele = &World::Get().CreateGameObject("Bird");
         c.Plantele = &World::Get().CreateGameObject("Plant");
         c.teleLoc = &World::Get().CreateGameObject("Destination");
         c.sparkleObj = t.Template("Sparkle");
         c.sound = t.Sound("whoosh");
       },
       {"clone:Sparkle", "sound:whoosh", "haptic"}},
  };
  return cases;
}

// The bool parameter chooses the tape's mode: true for one shared animator, false for one per
// field.
class TriggerComponentsTest : public hushwing::testing::WorldTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    clock().set_step(0.02);  // one physics step per frame
  }

  // The component's own object: a trigger volume at the origin that the tape watches.
  GameObject& MakeSelf() {
    // The name matters: rows that destroy their own object expect "off:Self" and "destroyed:Self".
    GameObject& self = world().CreateGameObject("Self");
    self.AddComponent<TapeMark>();
    self.AddComponent<BoxCollider>().isTrigger = true;
    return self;
  }
  // A moving body with `tag` appearing inside the volume; the next physics step reports it.
  void Visit(const std::string& tag) {
    // It is left at the default position, the origin, where MakeSelf puts the volume. Kinematic
    // keeps it there, so earlier visitors are still inside when a later one appears.
    GameObject& visitor = world().CreateGameObject("Visitor " + tag);
    visitor.set_tag(tag);
    visitor.AddComponent<SphereCollider>().radius = 0.2f;
    visitor.AddComponent<Rigidbody>().isKinematic = true;
    world().Frame();
  }
};

// Run once with one shared animator (the order of everything) and once with one animator per
// field (which field gets which trigger).
TEST_P(TriggerComponentsTest, EachComponentDoesItsEffectsInOrderForItsTagOnly) {
  // Both runs use the same effects lists, which name fields. The tape's Expect turns a list into
  // the sequence that fits its mode.
  const bool shared = GetParam();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.component) + " / " + c.tag);
    // A fresh world for each row, so no visitor, Self or pending destroy carries over. The reset
    // also replaces the clock that SetUp configured, hence the 0.02 given again. The tape and Self
    // must come after it, because they belong to the new world.
    World::Reset(std::make_unique<VirtualClock>(0.02));
    EffectsTape tape(shared);
    GameObject& self = MakeSelf();
    c.wire(self, tape);
    world().Frame();  // start
    // Recording begins after the start frame, so whatever happens while objects start up is not
    // counted as an effect.
    tape.Start();

    Visit(c.otherTag);
    // An untagged body must be ignored too, which a check that merely excluded the other tag would
    // miss.
    Visit("Untagged");
    EXPECT_EQ(tape.Sequence(), std::vector<std::string>{}) << "a foreign tag worked it";

    Visit(c.tag);
    EXPECT_EQ(tape.Sequence(), tape.Expect(c.effects));
  }
}

INSTANTIATE_TEST_SUITE_P(Animators, TriggerComponentsTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Shared" : "PerField"; });

// Cases that need more than one frame or a particular layout. They build their objects by hand and
// check the world directly, without a tape.
class TriggerTimingTest : public hushwing::testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    clock().set_step(0.02);
  }
  GameObject& Volume(const std::string& name) {
    GameObject& self = world().CreateGameObject(name);
    self.AddComponent<BoxCollider>().isTrigger = true;
    return self;
  }
  // A hero body that enters the volume, leaves it and can come back.
  GameObject& Walker(const std::string& tag = "Player") {
    // Starts at the origin, so it is already inside a Volume that has not been moved. Callers set
    // a position when they want it elsewhere.
    GameObject& w = world().CreateGameObject("Walker");
    w.set_tag(tag);
    w.AddComponent<SphereCollider>().radius = 0.2f;
    w.AddComponent<Rigidbody>().isKinematic = true;
    return w;
  }
  AudioSource& Sound(const std::string& clip) {
    auto& s = world().CreateGameObject("Audio").AddComponent<AudioSource>();
    // Without this the source could play by itself on start, and the play counts would no longer
    // show only what the component did.
    s.playOnAwake = false;
    s.clip.name = clip;
    return s;
  }
  static void RunFor(double seconds) { World::Get().RunSeconds(seconds); }
};

// A second step within 5 s plays the sound again from its start; the object goes 5 s after the
// first step (the earlier scheduled destroy), the sound sources stay.
TEST_F(TriggerTimingTest, SoundBlockReplaysOnASecondEntryAndGoesAfterFiveSeconds) {
  GameObject& block = Volume("Block");
  AudioSource& sound = Sound("block");
  block.AddComponent<Sw_Sound_Block>().sound = &sound;
  // A Ref tests false once its object is destroyed, so it can be checked after the block is gone,
  // when the plain reference must not be used.
  Ref<GameObject> blockRef = &block;
  GameObject& walker = Walker();
  world().Frame();
  ASSERT_EQ(Audio::headless()->PlayCount("block"), 1);
  // Five units away is clear of the volume. The walker has to leave first, because only a new
  // entry plays the sound again.
  walker.transform().set_position({5, 0, 0});
  RunFor(1.0);
  walker.transform().set_position({0, 0, 0});
  RunFor(0.04);
  EXPECT_EQ(Audio::headless()->PlayCount("block"), 2);
  EXPECT_TRUE(sound.isPlaying());
  // Since the first entry 1.0 + 0.04 + 3.8 = 4.84 s have passed, just short of 5. The next 0.3 s
  // makes 5.14 s. Had the second entry restarted the delay, the block would last until about 6 s
  // and the final check would fail.
  RunFor(3.8);
  EXPECT_TRUE(blockRef);
  RunFor(0.3);
  EXPECT_FALSE(blockRef);
}

TEST_F(TriggerTimingTest, DelayedSelfDestructions) {
  struct Delay {
    const char* name;
    std::function<void(GameObject&, AudioSource&)> add;
    double seconds;
  };
  const std::vector<Delay> delays = {
      {"Sw_DesHAp",
       [](GameObject& g, AudioSource& s) {
         auto& c = g.AddComponent<Sw_DesHAp>();
         c.sound = &s;
         c.sparkleObj = &World::Get().CreateAsset("Sparkle");
       },
       0.5},
      {"Sound_DelayDesy", [](GameObject& g, AudioSource& s) { g.AddComponent<Sound_DelayDesy>().sound = &s; }, 0.3},
  };
  for (const Delay& d : delays) {
    SCOPED_TRACE(d.name);
    World::Reset(std::make_unique<VirtualClock>(0.02));
    GameObject& self = Volume(d.name);
    d.add(self, Sound("s"));
    Ref<GameObject> ref = &self;
    Walker();
    world().Frame();  // entry
    // Brackets the delay by 0.05 s on both sides: for 0.5 s the object must exist at 0.45 s and be
    // gone at 0.55 s.
    RunFor(d.seconds - 0.05);
    EXPECT_TRUE(ref);
    RunFor(0.1);
    EXPECT_FALSE(ref);
  }
}

TEST_F(TriggerTimingTest, TeleportMovesBothFormsToTheDestinationKeepingRotations) {
  GameObject& pad = Volume("Pad");
  pad.transform().set_position({2, 0, 0});
  auto& tele = pad.AddComponent<Teleport>();
  GameObject& bird = Walker();
  bird.transform().set_position({2, 0, 0});
  bird.transform().set_eulerAngles({0, 30, 0});
  GameObject& plant = world().CreateGameObject("Plant");  // the hidden form
  plant.transform().set_position({-3, 0, 1});
  // The angles, 30 for the bird and 70 for the plant, differ from each other and from the
  // unrotated destination, so copying a rotation along with the position would show up.
  plant.transform().set_eulerAngles({0, 70, 0});
  // Inactive on purpose: the form that is not in play has to move as well, or a later change of
  // form would happen back at the old place.
  plant.SetActive(false);
  GameObject& destination = world().CreateGameObject("Destination");
  destination.transform().set_position({10, 1, -4});
  GameObject& sparkle = world().CreateAsset("Sparkle");
  tele.PlayerTele = &bird;
  tele.Plantele = &plant;
  tele.teleLoc = &destination;
  tele.sparkleObj = &sparkle;
  tele.sound = &Sound("whoosh");
  world().Frame();

  EXPECT_EQ(bird.transform().position(), glm::vec3(10, 1, -4));
  EXPECT_EQ(plant.transform().position(), glm::vec3(10, 1, -4));
  EXPECT_NEAR(bird.transform().eulerAngles().y, 30.0f, 1e-3f);
  EXPECT_NEAR(plant.transform().eulerAngles().y, 70.0f, 1e-3f);
  GameObject* clone = world().FindGameObject("Sparkle(Clone)");
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->transform().position(), glm::vec3(2, 0, 0));  // at the pad, not the destination
  EXPECT_EQ(Haptics::pulseCount(), 1);
}

TEST_F(TriggerTimingTest, PowerButtonShowsTheLastBumpersMaterial) {
  GameObject& button = world().CreateGameObject("Button");
  // A solid collider, not a trigger, so this component is worked by bumping into it.
  button.AddComponent<BoxCollider>();
  auto& renderer = button.AddComponent<MeshRenderer>();
  // Switched off beforehand, so the check after the first frame proves that the component enables
  // the renderer itself, besides applying the first material.
  renderer.set_enabled(false);
  auto& power = button.AddComponent<Power_Button>();
  power.material = {Material{"Off", Colors::black}, Material{"On", Colors::white}};
  world().Frame();
  EXPECT_TRUE(renderer.enabled());
  EXPECT_EQ(renderer.sharedMaterial().name, "Off");

  GameObject& hero = Walker();
  // With radius 0.2 the hero spans 0.4 to 0.8 in height, touching the button from above. The
  // untagged box later spans -0.8 to -0.4 and touches it from below.
  hero.transform().set_position({0, 0.6f, 0});
  world().Frame();
  EXPECT_EQ(renderer.sharedMaterial().name, "On");
  hero.transform().set_position({0, 5, 0});  // leaving changes nothing
  world().RunFrames(3);
  EXPECT_EQ(renderer.sharedMaterial().name, "On");

  // A body without the "Player" tag puts the first material back, so the button shows whoever
  // bumped it last.
  GameObject& box = Walker("Untagged");
  box.transform().set_position({0, -0.6f, 0});
  world().Frame();
  EXPECT_EQ(renderer.sharedMaterial().name, "Off");
}

TEST_F(TriggerTimingTest, PowerButtonShortOfMaterialsReportsInsteadOfReadingPastThem) {
  GameObject& button = world().CreateGameObject("Button");
  button.AddComponent<BoxCollider>();
  auto& renderer = button.AddComponent<MeshRenderer>();
  button.AddComponent<Power_Button>().material = {Material{"Only", Colors::black}};
  world().Frame();
  EXPECT_EQ(renderer.sharedMaterial().name, "Only");
  // The hero's bump calls for the second material, which is not there. The renderer must keep
  // "Only" and the log must give the count.
  Walker().transform().set_position({0, 0.6f, 0});
  world().Frame();
  EXPECT_EQ(renderer.sharedMaterial().name, "Only");
  EXPECT_TRUE(log->Contains("needs two materials, has 1"));
}

TEST_F(TriggerTimingTest, InterfaceButtonsSetTheirTriggersThroughBindings) {
  auto& box = world().CreateGameObject("Box").AddComponent<Animator>();
  auto& tree = world().CreateGameObject("Tree").AddComponent<cbtreeone>();
  tree.boxsetone = &box;
  // Called by name, as a scene's button binding would do it, so the spelling must match exactly,
  // including the mixed case of "setone" and "setTwo". No frame is needed, as the triggers are set
  // during the calls.
  EXPECT_TRUE(CallMethod(tree, "setone"));
  EXPECT_TRUE(CallMethod(tree, "setTwo"));
  EXPECT_EQ(box.triggers(), (std::vector<std::string>{"TouchOne", "TouchTwo"}));
}

}  // namespace
