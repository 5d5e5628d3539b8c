/*
 * Exercises content loading from JSON and the saved preferences, using small files written into
 * the test's data directory. The content tests write scenes and prefabs, then open them through
 * the world or pass them to Content::Validate, and look at the resulting components or the error
 * text. Scenes are addressed by their index in build.json, and references inside them by object
 * path, with "#Type" to name a component. The preference tests write or save a file and open it
 * again, so that what they read has come from disk.
 */
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "engine/core/registry.h"
#include "world_fixture.h"

using namespace engine;

namespace {

// Has a field for each kind of content under test: plain numbers, references to an object and to a
// component, and event bindings. Its methods leave traces, a log entry or a changed value, that
// show which bindings fired.
class Marker : public Behaviour {
 public:
  int value = 0;
  float speed = 1.0f;
  Ref<GameObject> target;
  Ref<Marker> other;
  PersistentEvent onClick;
  std::vector<std::string> log;
  void Ping() { log.push_back("ping"); }
  // Takes the "arg" of a binding.
  void Set(int v) { value = v; }
};

}  // namespace

// These names are the keys and method names that the JSON below may use. The log is not among
// them, so it is filled only by Ping.
HUSHWING_COMPONENT(Marker) {
  type.Field("value", &Marker::value)
      .Field("speed", &Marker::speed)
      .Field("target", &Marker::target)
      .Field("other", &Marker::other)
      .Field("onClick", &Marker::onClick)
      .Method("Ping", &Marker::Ping)
      .Method("Set", &Marker::Set);
}

class ContentTest : public hushwing::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = dataDir + "/content";
    // The directories must exist before the first Write, because an output file stream does not
    // create them.
    std::filesystem::create_directories(root + "/scenes");
    std::filesystem::create_directories(root + "/prefabs");
    Content::set_root(root);
    // The position in this list is the build index: 0 opens a.json and 1 opens b.json.
    Write("build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
    // "Lid" is a child of the prefab, so each instance must refer to its own copy of it.
    Write("prefabs/box.json", R"({"name": "Box", "components": [{"type": "Marker", "value": 1, "target": "Lid"}],
                                  "children": [{"name": "Lid"}]})");
    // "#Marker" under overrides selects the Marker on the instance's root. The second binding
    // names only the object, and Set is then looked up on it without a component name.
    Write("scenes/a.json", R"({"objects": [
        {"name": "Keeper", "components": [{"type": "Marker", "value": 5}]},
        {"name": "Button", "components": [{"type": "Marker",
            "onClick": [{"target": "Keeper#Marker", "method": "Ping"}, {"target": "Keeper", "method": "Set", "arg": 9}]}]},
        {"prefab": "prefabs/box.json", "name": "Box A", "position": [1, 2, 3],
         "overrides": {"#Marker": {"value": 4, "other": "Keeper#Marker"}}}]})");
    Write("scenes/b.json", R"({"objects": [{"name": "B"}]})");
    Content::InstallSceneLoader();
  }
  void TearDown() override {
    // The root is set through a static call and would outlast this fixture, so it is put back for
    // whatever runs next in the process.
    Content::set_root(HUSHWING_CONTENT_DIR);
    EngineTest::TearDown();
  }
  void Write(const std::string& rel, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it can be read.
    std::ofstream(root + "/" + rel) << text;
    // Tests rewrite files under the same path; without this a later load could still see the
    // previous text.
    Content::ClearCache();
  }
  std::string root;
};

TEST_F(ContentTest, SceneLoadsWithPrefabsOverridesReferencesAndBindings) {
  world().OpenScene(0);
  GameObject* keeper = world().FindGameObject("Keeper");
  GameObject* box = world().FindGameObject("Box A");
  ASSERT_TRUE(keeper && box);
  auto* m = box->GetComponent<Marker>();
  // The override's 4 wins over the prefab's 1, while the target, which is not overridden, keeps
  // the prefab's reference.
  EXPECT_EQ(m->value, 4);
  EXPECT_EQ(m->target.get(), &box->transform().GetChild(0).gameObject());  // inside the instance
  EXPECT_EQ(m->other.get(), keeper->GetComponent<Marker>());
  EXPECT_TRUE(Vector3::Equal(box->transform().position(), glm::vec3(1, 2, 3)));
  // One Invoke runs both bindings: Ping leaves a log entry and Set changes the keeper's value from
  // 5 to 9.
  world().FindGameObject("Button")->GetComponent<Marker>()->onClick.Invoke();
  EXPECT_EQ(keeper->GetComponent<Marker>()->log, std::vector<std::string>{"ping"});
  EXPECT_EQ(keeper->GetComponent<Marker>()->value, 9);
}

// An instance that replaces a prefab's bindings with a longer list gets exactly its own calls; the
// prefab's replaced bindings, resolved after the override was read, must not write anywhere.
TEST_F(ContentTest, AnOverrideReplacesAPrefabsBindings) {
  Write("prefabs/panel.json", R"({"name": "Panel", "components": [{"type": "Marker",
      "onClick": [{"target": "#Marker", "method": "Ping"}]}]})");
  Write("scenes/b.json", R"({"objects": [{"name": "Keeper", "components": [{"type": "Marker"}]},
      {"prefab": "prefabs/panel.json", "name": "Panel", "overrides": {"#Marker": {"onClick": [
        {"target": "Panel#Marker", "method": "Ping"}, {"target": "Keeper#Marker", "method": "Set", "arg": 7},
        {"target": "Keeper#Marker", "method": "Ping"}]}}}]})");
  world().OpenScene(1);
  GameObject* panel = world().FindGameObject("Panel");
  ASSERT_NE(panel, nullptr);
  auto* m = panel->GetComponent<Marker>();
  // Three calls, not four: the override's list takes the place of the prefab's single binding and
  // is not appended to it.
  ASSERT_EQ(m->onClick.calls.size(), 3u);
  m->onClick.Invoke();
  auto* keeper = world().FindGameObject("Keeper")->GetComponent<Marker>();
  // A single ping shows that the prefab's own Ping binding did not run as well as the one in the
  // override.
  EXPECT_EQ(m->log, std::vector<std::string>{"ping"});
  EXPECT_EQ(keeper->value, 7);
  EXPECT_EQ(keeper->log, std::vector<std::string>{"ping"});
}

TEST_F(ContentTest, LoadSceneIsDeferredAndSurvivorsStay) {
  world().OpenScene(0);
  GameObject* keeper = world().FindGameObject("Keeper");
  DontDestroyOnLoad(*keeper);
  // Held as a Ref because the object is destroyed by the load; a plain pointer could not be tested
  // afterwards.
  Ref<GameObject> button(world().FindGameObject("Button"));
  SceneManager::LoadScene(1);
  // LoadScene only records the request. The old scene and its objects stay in place until the next
  // frame, so code that asks for a load can still use them.
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 0);
  EXPECT_TRUE(button);
  world().Frame();
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
  // The scene's name is its file name without folder and extension.
  EXPECT_EQ(SceneManager::GetActiveScene().name, "b");
  EXPECT_FALSE(button);
  // The keeper is not part of scene b, so it can only be here because it was marked to survive the
  // load.
  EXPECT_NE(world().FindGameObject("Keeper"), nullptr);
  EXPECT_NE(world().FindGameObject("B"), nullptr);
}

TEST_F(ContentTest, AsyncLoadHoldsAtPointNineUntilAllowed) {
  world().OpenScene(0);
  auto op = SceneManager::LoadSceneAsync(1);
  // Set before any frame runs, so the load cannot activate in between.
  op->allowSceneActivation = false;
  world().RunFrames(10);
  // However many frames pass, progress stops at 0.9 and isDone stays false, so a loop that waits
  // for isDone without allowing activation would not end.
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 0);
  op->allowSceneActivation = true;
  world().Frame();
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
}

// A scene that fails to load while the game runs: the reason is kept for the runner, the load of
// it never reports done, and the last scene that loaded is known to go back to.
TEST_F(ContentTest, ASceneThatFailsToLoadKeepsItsReasonAndNeverReportsDone) {
  // The text is valid JSON, but a position must be numbers, so the failure comes from reading the
  // content and not from parsing.
  Write("scenes/b.json", R"({"objects": [{"name": "B", "position": "here"}]})");
  world().OpenScene(0);
  EXPECT_EQ(world().sceneLoadError(), "");
  EXPECT_EQ(world().lastGoodScene(), 0);
  auto op = SceneManager::LoadSceneAsync(1);
  // The load has time to be attempted: elsewhere in these tests a permitted load completes within
  // one frame.
  world().RunFrames(5);
  EXPECT_FALSE(op->isDone());
  EXPECT_NE(world().sceneLoadError().find("Scene 'scenes/b.json' failed to load: scenes/b.json"), std::string::npos)
      << world().sceneLoadError();
  EXPECT_NE(world().sceneLoadError().find("position"), std::string::npos) << world().sceneLoadError();
  // The failed attempt does not replace the index to return to.
  EXPECT_EQ(world().lastGoodScene(), 0);
  // Cleared by hand before the retry, so the empty text checked below shows that the new load
  // added no error.
  world().ClearSceneLoadError();
  SceneManager::LoadScene(0);
  world().Frame();
  EXPECT_EQ(world().sceneLoadError(), "");
  EXPECT_NE(world().FindGameObject("Keeper"), nullptr);  // back in the scene that loaded
}

// A prefab names objects of the scene it is placed in from the scene's roots ("/Root/Child"), so
// every instance of it is wired without overrides.
TEST_F(ContentTest, PrefabReferencesFromTheSceneRootResolveWhereItIsPlaced) {
  Write("prefabs/sign.json", R"({"name": "Sign", "components": [{"type": "Marker", "target": "/Keeper/Tip",
                                   "other": "/Keeper#Marker"}]})");
  // One instance sits below "Row" and one at the top, which shows that the leading slash starts
  // from the scene's roots and not from the instance's parent.
  Write("scenes/a.json", R"({"objects": [
      {"name": "Keeper", "components": [{"type": "Marker"}], "children": [{"name": "Tip"}]},
      {"name": "Row", "children": [{"prefab": "prefabs/sign.json", "name": "S1"}]},
      {"prefab": "prefabs/sign.json", "name": "S2"}]})");
  world().OpenScene(0);
  GameObject* keeper = world().FindGameObject("Keeper");
  ASSERT_TRUE(keeper);
  // A path with a slash finds a nested object, as "Row/S1" does here.
  for (const char* path : {"Row/S1", "S2"}) {
    auto* m = world().FindGameObject(path)->GetComponent<Marker>();
    EXPECT_EQ(m->target.get(), &keeper->transform().GetChild(0).gameObject()) << path;
    EXPECT_EQ(m->other.get(), keeper->GetComponent<Marker>()) << path;
  }
  // Checked on its own the prefab has no scene: the reference stays empty, not an error.
  EXPECT_NO_THROW(Content::Validate("prefabs/sign.json"));
  // Placed in a scene without that object, it is named as missing.
  Write("scenes/b.json", R"({"objects": [{"prefab": "prefabs/sign.json", "name": "Lost"}]})");
  // Written as a try block because the message is examined too; the explicit failure covers the
  // case where nothing is thrown.
  try {
    Content::Validate("scenes/b.json");
    ADD_FAILURE() << "no error";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("/Keeper"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("names no object"), std::string::npos) << e.what();
  }
}

// One broken scene. The label is printed when a case fails, and the parts are searched for one by
// one in the error text, in any order.
struct BadCase {
  const char* scene;
  const char* expected;  // every part must appear in the message
  std::vector<std::string> parts;
};

TEST_F(ContentTest, BadContentNamesFileObjectComponentAndField) {
  // The number cases fail at different stages. 1e999 exceeds even a double, so the parser rejects
  // it and the location is a JSON path. 1e300 and 1e39 fit a double but not a float, and
  // 18446744073709551615 is 2^64 - 1, beyond int64; these are caught at the field and name the
  // object. An unnamed child appears as "X/" with nothing after the slash.
  const BadCase cases[] = {
      {R"({"objects": [ {"name": "X" )", "malformed", {"scenes/bad.json", "malformed JSON"}},
      {R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})",
       "unknown type",
       {"scenes/bad.json", "X", "Nope", "unknown component type"}},
      {R"({"objects": [{"name": "X", "components": [{"type": "Marker", "valu": 1}]}]})",
       "unknown field",
       {"scenes/bad.json", "X", "Marker", "valu", "unknown field"}},
      {R"({"objects": [{"name": "X", "components": [{"type": "Marker", "speed": "fast"}]}]})",
       "wrong type",
       {"scenes/bad.json", "X", "Marker.speed", "expected a number"}},
      {R"({"objects": [{"name": "X", "children": [{"name": "Y", "components": [{"type": "Marker", "target": "Gone"}]}]}]})",
       "dangling",
       {"scenes/bad.json", "X/Y", "Marker.target", "Gone"}},
      {R"({"objects": [{"name": "X", "components": [{"type": "Marker", "onClick": [{"target": "X", "method": "Missing"}]}]}]})",
       "unbound",
       {"Marker.onClick", "Missing"}},
      {R"({"objects": [{"prefab": "prefabs/none.json"}]})", "missing prefab", {"prefabs/none.json", "not found"}},
      {R"({"objects": [{"name": "X", "components": [{"type": "Marker", "speed": 1e999}]}]})",
       "overflow while parsing",
       {"scenes/bad.json", "objects[0].components[0].speed", "number overflow"}},
      {R"({"objects": [{"name": "X", "components": [{"type": "Marker", "value": 18446744073709551615}]}]})",
       "integer beyond int64",
       {"scenes/bad.json", "X", "Marker.value", "out of range"}},
      {R"({"objects": [{"name": "X", "components": [{"type": "Marker", "speed": 1e300}]}]})",
       "number beyond float",
       {"scenes/bad.json", "X", "Marker.speed", "out of range"}},
      {R"({"objects": [{"name": "X", "position": [0, 1e39, 0]}]})",
       "vector beyond float",
       {"X", "position", "out of range"}},
      {R"({"objects": [{"name": "X", "children": [{"prefab": ""}]}]})", "empty prefab path", {"X/", "prefab", "empty"}},
      {R"({"objects": [{"prefab": "prefabs"}]})", "folder as prefab", {"prefab", "prefabs", "not a regular file"}},
      {R"({"objects": [{"prefab": "prefabs/box.json", "name": {"a": 1}}]})",
       "instance name not text",
       {"name", "expected a string"}},
      {R"({"objects": [{"name": "X", "children": [{"name": 7}]}]})",
       "child name not text",
       {"X/", "name", "expected a string"}},
      {R"({"objects": [{"name": ["X"]}]})", "root name not text", {"scenes/bad.json", "name", "expected a string"}},
  };
  for (const BadCase& c : cases) {
    // The same path is reused for each case, which works because Write drops the cached content.
    Write("scenes/bad.json", c.scene);
    try {
      Content::Validate("scenes/bad.json");
      ADD_FAILURE() << c.expected << ": no error";
    } catch (const ContentError& e) {
      // All parts are checked even after one is missing, so a failing case lists everything the
      // message lacks.
      for (const std::string& part : c.parts)
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << c.expected << ": " << e.what();
    }
  }
  // Every case above threw, and validation must leave no objects in the world even when it stops
  // halfway.
  EXPECT_TRUE(world().objects().empty());  // nothing half-built is left behind
}

TEST_F(ContentTest, PrefabCyclesAreRefusedWithTheChainOfFiles) {
  Write("prefabs/self.json", R"({"name": "Self", "children": [{"prefab": "prefabs/self.json"}]})");
  Write("prefabs/a.json", R"({"name": "A", "children": [{"prefab": "prefabs/b.json"}]})");
  Write("prefabs/b.json", R"({"name": "B", "children": [{"prefab": "prefabs/a.json"}]})");
  // The scene is not in the cycle itself but leads into it.
  Write("scenes/bad.json", R"({"objects": [{"prefab": "prefabs/a.json"}]})");
  // The chain begins with the file that was asked for and ends at the first file to appear twice:
  // a, b, then a again. A scene in front of the cycle is listed first.
  const std::pair<const char*, const char*> cases[] = {
      {"prefabs/self.json", "prefab cycle: prefabs/self.json -> prefabs/self.json"},
      {"prefabs/a.json", "prefab cycle: prefabs/a.json -> prefabs/b.json -> prefabs/a.json"},
      {"scenes/bad.json", "prefab cycle: scenes/bad.json -> prefabs/a.json -> prefabs/b.json -> prefabs/a.json"},
  };
  for (const auto& [file, chain] : cases) {
    try {
      Content::Validate(file);
      ADD_FAILURE() << file << ": no error";
    } catch (const ContentError& e) { EXPECT_NE(std::string(e.what()).find(chain), std::string::npos) << e.what(); }
  }
  // Fetching the prefab directly is refused as well, not just validating it.
  EXPECT_THROW(Content::Prefab("prefabs/a.json"), ContentError);
  EXPECT_TRUE(world().objects().empty());
}

TEST_F(ContentTest, DeepNestingIsRefusedNotRecursedInto) {
  std::string deep;
  // Builds 20000 open levels around one empty object and closes them again. The braces balance, so
  // the text is well-formed and can be refused only for its depth; recursing once per level could
  // exhaust the stack.
  for (int i = 0; i < 20000; ++i) deep += R"({"children": [)";
  deep += "{}";
  for (int i = 0; i < 20000; ++i) deep += "]}";
  Write("prefabs/deep.json", deep);
  try {
    Content::Validate("prefabs/deep.json");
    ADD_FAILURE() << "no error";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("nest deeper than"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(world().objects().empty());
}

TEST_F(ContentTest, CheckAllReportsTheFirstProblem) {
  // An empty string means that no problem was found.
  EXPECT_EQ(Content::CheckAll(), "");
  // The first scene is still good, so the check has to go past it to find the missing file.
  Write("build.json", R"({"scenes": ["scenes/a.json", "scenes/missing.json"]})");
  EXPECT_NE(Content::CheckAll().find("missing.json"), std::string::npos);
}

// The first test saves before it opens any path itself, so it relies on the base set-up having
// pointed PlayerPrefs at prefs.json in the data directory.
class PrefsTest : public hushwing::testing::EngineTest {};

TEST_F(PrefsTest, RoundTripThroughTheFile) {
  PlayerPrefs::SetInt("NumberOfCoins", 120);
  PlayerPrefs::SetInt("gone", 1);
  PlayerPrefs::DeleteKey("gone");
  ASSERT_TRUE(PlayerPrefs::Save());
  // Opening again replaces what is in memory with the file's content, so the values checked below
  // have been through the disk.
  PlayerPrefs::Open(dataDir + "/prefs.json");
  EXPECT_EQ(PlayerPrefs::GetInt("NumberOfCoins"), 120);
  EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
  EXPECT_EQ(PlayerPrefs::GetInt("absent", 7), 7);
}

TEST_F(PrefsTest, CorruptFileIsSetAsideAndReportedOnce) {
  std::ofstream(dataDir + "/prefs.json") << "{ not json";
  PlayerPrefs::Open(dataDir + "/prefs.json");
  EXPECT_EQ(PlayerPrefs::GetInt("x", 3), 3);
  EXPECT_EQ(PlayerPrefs::GetInt("y", 4), 4);
  // Both getters fall back to their defaults, but the damage is reported once, not once per read.
  EXPECT_EQ(log->Count(LogType::Error), 1u);
  // The unreadable file is kept under a new name, which leaves the original path free for the save
  // below.
  EXPECT_TRUE(std::filesystem::exists(dataDir + "/prefs.json.corrupt-1"));
  PlayerPrefs::SetInt("x", 1);
  EXPECT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Open(dataDir + "/prefs.json");
  EXPECT_EQ(PlayerPrefs::GetInt("x"), 1);
}

TEST_F(PrefsTest, BadEntriesAreSkippedAndTheRestIsKept) {
  std::ofstream(dataDir + "/prefs.json")
      << R"({"NumberOfCoins": 120, "beyond_float": 1e39, "was_inf": null, "huge": 99999999999, "f": 0.5})";
  PlayerPrefs::Open(dataDir + "/prefs.json");
  EXPECT_EQ(PlayerPrefs::GetInt("NumberOfCoins"), 120);
  EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.5f);
  // Each fails for its own reason: 1e39 is beyond float, null is not a value, and 99999999999
  // exceeds the int limit of 2147483647.
  for (const char* bad : {"beyond_float", "was_inf", "huge"}) EXPECT_FALSE(PlayerPrefs::HasKey(bad)) << bad;
  EXPECT_EQ(log->Count(LogType::Warning), 3u);
  EXPECT_EQ(log->Count(LogType::Error), 0u);
  // The file as a whole parses, so it stays where it is; only single entries are dropped, with one
  // warning each.
  EXPECT_FALSE(std::filesystem::exists(dataDir + "/prefs.json.corrupt-1"));
}

// An editor or a script may write a whole number as 316.0; read where an int is asked, it is that
// int, and the next save keeps the wallet. A getter that does not fit its entry warns, once a key.
TEST_F(PrefsTest, WholeFloatsReadAsIntsAndMismatchedGettersWarnOnce) {
  // "top" is the largest int and "past" is one more, so the first can be read as an int and the
  // second only as a float.
  std::ofstream(dataDir + "/prefs.json")
      << R"({"NumberOfCoins": 316.0, "top": 2147483647.0, "past": 2147483648.0, "half": 2.5, "n": 3, "name": "Chick"})";
  PlayerPrefs::Open(dataDir + "/prefs.json");
  EXPECT_EQ(PlayerPrefs::GetInt("NumberOfCoins"), 316);
  EXPECT_EQ(PlayerPrefs::GetInt("top"), 2147483647);
  EXPECT_EQ(PlayerPrefs::GetFloat("past"), 2147483648.0f);
  EXPECT_EQ(PlayerPrefs::GetFloat("n"), 3.0f);
  EXPECT_EQ(PlayerPrefs::GetFloat("half"), 2.5f);
  // Reading the int 3 as a float and 316.0 as an int are both exact, so neither counts as a
  // mismatch.
  EXPECT_EQ(log->Count(LogType::Warning), 0u);

  EXPECT_EQ(PlayerPrefs::GetInt("half", 9), 9);
  // Repeated on purpose: the second read of the same key must not warn again.
  EXPECT_EQ(PlayerPrefs::GetInt("half", 9), 9);
  EXPECT_EQ(PlayerPrefs::GetInt("past", 9), 9);
  EXPECT_EQ(PlayerPrefs::GetFloat("name", 1.0f), 1.0f);
  EXPECT_EQ(PlayerPrefs::GetString("n", "none"), "none");
  // Five mismatched reads over four keys, "half", "past", "name" and "n", give four warnings.
  ASSERT_EQ(log->Count(LogType::Warning), 4u);
  EXPECT_EQ(log->entries()[0].message,
            "PlayerPrefs.GetInt(\"half\"): the entry holds a number; the default is returned.");

  // The value goes from 316 to 326 and is stored as an int from here on.
  PlayerPrefs::SetInt("NumberOfCoins", PlayerPrefs::GetInt("NumberOfCoins") + 10);
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Open(dataDir + "/prefs.json");
  EXPECT_EQ(PlayerPrefs::GetInt("NumberOfCoins"), 326);
  // The failed int reads did not alter the entry, so its fraction survives the save.
  EXPECT_EQ(PlayerPrefs::GetFloat("half"), 2.5f);
}

TEST_F(PrefsTest, NonFiniteFloatsAreNeverWritten) {
  PlayerPrefs::SetInt("NumberOfCoins", 120);
  PlayerPrefs::SetFloat("volume", 0.25f);
  // The infinity is refused and the earlier 0.25 stays. JSON has no notation for infinity or NaN,
  // so such a value could not be read back.
  PlayerPrefs::SetFloat("volume", std::numeric_limits<float>::infinity());
  PlayerPrefs::SetFloat("nan", std::nanf(""));
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Open(dataDir + "/prefs.json");
  EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.25f);
  // This key had no earlier value to keep, so refusing the NaN leaves no entry at all.
  EXPECT_FALSE(PlayerPrefs::HasKey("nan"));
  EXPECT_EQ(PlayerPrefs::GetInt("NumberOfCoins"), 120);
  EXPECT_EQ(log->Count(LogType::Error), 0u);
}

TEST_F(PrefsTest, FifoAtThePathIsSetAsideWithoutBlocking) {
  const std::string path = dataDir + "/prefs.json";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits until someone opens it for writing. No one does
  // here, so an ordinary blocking open would hang the test.
  PlayerPrefs::Open(path);
  EXPECT_EQ(PlayerPrefs::GetInt("x", 3), 3);
  EXPECT_EQ(log->Count(LogType::Error), 1u);
  PlayerPrefs::SetInt("x", 1);
  // The save succeeds because the FIFO is no longer at the path, and the next Open reads a regular
  // file.
  EXPECT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Open(path);
  EXPECT_EQ(PlayerPrefs::GetInt("x"), 1);
}

TEST_F(PrefsTest, SavedOnPauseAndQuit) {
  PlayerPrefs::SetInt("k", 5);
  // No Save is called in this test, so the value found after reopening was written by the pause
  // itself.
  world().RaisePause(true);
  PlayerPrefs::Open(dataDir + "/prefs.json");
  EXPECT_EQ(PlayerPrefs::GetInt("k"), 5);
}
