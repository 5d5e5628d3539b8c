/*
 * Checks what becomes of the parameters set on an animator. Calls are recorded in order, and
 * reactions written in scene content turn a trigger into actions on objects, at once or after a
 * delay. The fixture sets up a small content folder whose build list names one scene, and
 * WriteScene fills that scene with the reactions under test. It has to be called before the scene
 * is opened or validated, and the tests run frames after setting a trigger before they look at its
 * effects.
 */
#include <filesystem>
#include <fstream>

#include "engine/media/animator.h"
#include "engine/media/audio.h"
#include "world_fixture.h"

using namespace engine;

namespace {

class AnimatorTest : public hushwing::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = dataDir + "/content";
    // Creates the root as well as the scene folder; opening an output file does not create missing
    // folders.
    std::filesystem::create_directories(root + "/scenes");
    Content::set_root(root);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(root + "/build.json") << R"({"scenes": ["scenes/hero.json"]})";
  }
  void TearDown() override {
    // The content root is static and outlives the fixture, so it is put back or later tests would
    // read from this test's folder.
    Content::set_root(HUSHWING_CONTENT_DIR);
    EngineTest::TearDown();
  }
  // Inserts the reactions into the scene text unchanged, so a test can pass faulty ones. The audio
  // source does not play on awake, which leaves the reactions as the only cause of a recorded
  // play.
  void WriteScene(const std::string& reactions) {
    std::ofstream(root + "/scenes/hero.json") << R"({"objects": [
        {"name": "Hero", "components": [{"type": "Animator", "reactions": )" +
                                                     reactions + R"(},
                                        {"type": "AudioSource", "clip": "death", "playOnAwake": false}],
         "children": [{"name": "Model"}]},
        {"name": "Panel"}]})";
    // The same path is rewritten with new text, several times in one test, and a cached copy would
    // hide the change.
    Content::ClearCache();
  }
  std::string root;
};

}  // namespace

TEST_F(AnimatorTest, RecordsEverySetInOrder) {
  auto& animator = GameObject::Create("hero").AddComponent<Animator>();
  animator.SetTrigger("Death");
  animator.SetFloat("Speed", 0.5f);
  animator.SetBool("Grounded", true);
  animator.SetInteger("Lives", 3);
  animator.ResetTrigger("Death");
  animator.SetTrigger("Retry");
  using K = AnimatorRecord::Kind;
  const std::vector<AnimatorRecord> expected = {{"Death", K::Trigger, 1},      {"Speed", K::Float, 0.5f},
                                                {"Grounded", K::Bool, 1},      {"Lives", K::Int, 3},
                                                {"Death", K::ResetTrigger, 0}, {"Retry", K::Trigger, 1}};
  EXPECT_EQ(animator.records(), expected);
  // triggers() is a history and still lists "Death" after its reset, whereas IsTriggerSet gives
  // the current state.
  EXPECT_EQ(animator.triggers(), (std::vector<std::string>{"Death", "Retry"}));
  EXPECT_FALSE(animator.IsTriggerSet("Death"));
  EXPECT_TRUE(animator.IsTriggerSet("Retry"));
  EXPECT_EQ(animator.GetFloat("Speed"), 0.5f);
  // A parameter that was never set reads as zero instead of failing.
  EXPECT_EQ(animator.GetFloat("Unset"), 0.0f);
  EXPECT_TRUE(animator.GetBool("Grounded"));
  EXPECT_EQ(animator.GetInteger("Lives"), 3);

  for (int i = 0; i < 3000; ++i) animator.SetFloat("Speed", float(i));  // a per-frame parameter
  // The record is bounded: after 3000 more sets it must have dropped entries, and the check below
  // shows that the newest is kept.
  EXPECT_LE(animator.recordCount(), Animator::kRecordLimit);
  EXPECT_EQ(animator.records().back(), (AnimatorRecord{"Speed", K::Float, 2999}));
}

TEST_F(AnimatorTest, ContentReactionsShowWhatATriggerDid) {
  // The order within a trigger matters: the sound comes before its source is disabled, since a
  // disabled source plays nothing. A layer may be given by name or by number, and "Ignore Raycast"
  // is expected to come out as layer 2.
  WriteScene(R"([{"trigger": "Death", "actions": [
      {"do": "deactivate", "target": "Hero/Model"},
      {"do": "move", "target": "Panel", "to": [0, 5, 0], "time": 1},
      {"do": "sound", "source": "Hero#AudioSource"},
      {"do": "disable", "target": "Hero#AudioSource"},
      {"do": "tag", "target": "Panel", "tag": "Caught"},
      {"do": "layer", "target": "Panel", "layer": "Ignore Raycast"}]},
    {"trigger": "Revive", "actions": [
      {"do": "enable", "target": "Hero#AudioSource"},
      {"do": "layer", "target": "Panel", "layer": 10}]}])");
  // The loader has to be in place before a scene is opened. Index 0 is the first entry of the
  // build list that SetUp wrote.
  Content::InstallSceneLoader();
  world().OpenScene(0);
  GameObject& hero = *world().FindGameObject("Hero");
  GameObject& panel = *world().FindGameObject("Panel");
  Ref<GameObject> model(&hero.transform().GetChild(0).gameObject());
  auto& animator = *hero.GetComponent<Animator>();

  animator.SetTrigger("Death");
  animator.SetTrigger("Retry");  // no reaction: stays set, as with an animator that has no such transition
  world().RunFrames(1);
  EXPECT_FALSE(model->activeSelf());
  EXPECT_EQ(Audio::headless()->PlayCount("death"), 1);
  // A trigger with a reaction is used up by it.
  EXPECT_FALSE(animator.IsTriggerSet("Death"));
  EXPECT_TRUE(animator.IsTriggerSet("Retry"));
  EXPECT_FALSE(hero.GetComponent<AudioSource>()->enabled());
  EXPECT_TRUE(panel.CompareTag("Caught"));
  EXPECT_EQ(panel.layer(), 2);
  animator.SetTrigger("Revive");
  world().RunFrames(1);
  EXPECT_TRUE(hero.GetComponent<AudioSource>()->enabled());
  EXPECT_EQ(panel.layer(), 10);
  // The move lasts 1 s, which is 60 frames; 61 more take it past its end.
  world().RunFrames(61);
  EXPECT_NEAR(panel.transform().localPosition().y, 5.0f, 1e-4f);

  // A clone's reactions act on the clone's own child.
  GameObject& clone = Instantiate(hero);
  // The first action is the one that deactivates "Hero/Model". If cloning copied the reference as
  // it was, the clone would hide the original's child.
  const Ref<GameObject>& target = clone.GetComponent<Animator>()->reactions[0].actions[0].target;
  EXPECT_EQ(target.get(), &clone.transform().GetChild(0).gameObject());
}

// A delayed action runs once its time is up; a trigger that comes again meanwhile (a guard's cone
// fires every frame) does not push it back, and a disabled animator holds it.
TEST_F(AnimatorTest, DelayedActionsKeepTheirFirstDeadline) {
  WriteScene(R"([{"trigger": "Retry", "actions": [
      {"do": "deactivate", "target": "Hero/Model"},
      {"do": "tag", "target": "Panel", "tag": "Shown", "delay": 0.5}]}])");
  Content::InstallSceneLoader();
  world().OpenScene(0);
  GameObject& hero = *world().FindGameObject("Hero");
  GameObject& panel = *world().FindGameObject("Panel");
  auto& animator = *hero.GetComponent<Animator>();
  animator.SetTrigger("Retry");
  world().RunFrames(1);
  EXPECT_FALSE(hero.transform().GetChild(0).gameObject().activeSelf());  // undelayed: at once
  // Together with the frame above, 21 frames or 0.35 s have gone by after the loop, still short of
  // the 0.5 s delay.
  for (int f = 0; f < 20; ++f) {
    animator.SetTrigger("Retry");
    world().RunFrames(1);
  }
  EXPECT_FALSE(panel.CompareTag("Shown"));
  // Brings the time since the first trigger to about 0.55 s. Had each repeat restarted the delay,
  // the action would not be due until about 0.85 s.
  world().RunSeconds(0.2);
  EXPECT_TRUE(panel.CompareTag("Shown"));  // 0.5 s after the first trigger, not the last

  // Takes the tag off again so that a second run of the action can be seen.
  panel.set_tag("Untagged");
  animator.SetTrigger("Retry");
  world().RunFrames(1);
  animator.set_enabled(false);
  // Twice the delay passes while the animator is disabled, so an action that kept counting would
  // have run.
  world().RunSeconds(1.0);
  EXPECT_FALSE(panel.CompareTag("Shown"));
  animator.set_enabled(true);
  // Longer than the full delay, so the held action is due however little of its time had passed
  // before.
  world().RunSeconds(0.6);
  EXPECT_TRUE(panel.CompareTag("Shown"));
}

TEST_F(AnimatorTest, BadReactionsAreRejected) {
  struct Case {
    const char* reactions;
    const char* expected;
  };
  // Each entry pairs a reaction list with a piece of the message it must cause. "disable" with
  // plain "Hero" fails because that action needs a component, written as "Hero#AudioSource"
  // elsewhere.
  const Case cases[] = {
      {R"([{"trigger": "Death", "actions": [{"do": "explode"}]}])", "unknown reaction action \"explode\""},
      {R"([{"trigger": "Death", "actions": [{"do": "move", "time": 1}]}])", "needs \"to\""},
      {R"([{"trigger": "Death", "actions": [{"do": "scale", "to": [1, 1, 1], "time": -1}]}])", "must not be negative"},
      {R"([{"trigger": "Death", "actions": [{"do": "sound", "target": "Hero"}]}])", "does not take \"target\""},
      {R"([{"trigger": "Death", "actions": [{"do": "activate", "target": "Nobody"}]}])", "Nobody"},
      {R"([{"actions": []}])", "needs a \"trigger\""},
      {R"([{"trigger": "Death", "actions": [{"do": "disable", "target": "Hero"}]}])", "needs a \"target\" component"},
      {R"([{"trigger": "Death", "actions": [{"do": "tag", "target": "Hero"}]}])", "needs \"tag\""},
      {R"([{"trigger": "Death", "actions": [{"do": "layer", "layer": "NoSuchLayer"}]}])", "no layer is named"},
      {R"([{"trigger": "Death", "actions": [{"do": "layer", "layer": 32}]}])", "a layer is 0 to 31"},
      {R"([{"trigger": "Death", "actions": [{"do": "activate", "delay": -0.5}]}])", "\"delay\" must not be negative"},
  };
  for (const Case& c : cases) {
    WriteScene(c.reactions);
    try {
      // Validation alone must find the error, without the scene being opened or a trigger set.
      Content::Validate("scenes/hero.json");
      ADD_FAILURE() << "accepted: " << c.reactions;
    } catch (const ContentError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
      // Besides the cause, each message has to name the component and field where it was found.
      EXPECT_NE(message.find("Animator.reactions"), std::string::npos) << message;
    }
  }
}
