/*
 * Checks when a component's callbacks run, and what happens to handles, clones and searches as
 * objects come and go. Probe and its neighbours append text to one shared list, and a test
 * compares that list with the expected sequence after a creation, a state change or a stepped
 * frame. Time moves only when a test steps frames through world(), so deferred work such as Start
 * or Destroy can be observed before and after it happens. Tests that look at a single step clear
 * the list first, since earlier entries would otherwise be part of the comparison.
 */
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "world_fixture.h"

using namespace engine;

namespace {

std::vector<std::string> calls;

// The label is read when a callback runs, not when the component is added. A rename after
// AddComponent therefore shows from Start onwards, while Awake and OnEnable have already been
// logged as "p".
class Probe : public Behaviour {
 public:
  std::string label = "p";
  void Awake() override { calls.push_back(label + ".Awake"); }
  void OnEnable() override { calls.push_back(label + ".OnEnable"); }
  void Start() override { calls.push_back(label + ".Start"); }
  void FixedUpdate() override { calls.push_back(label + ".FixedUpdate"); }
  void Update() override { calls.push_back(label + ".Update"); }
  void LateUpdate() override { calls.push_back(label + ".LateUpdate"); }
  void OnDisable() override { calls.push_back(label + ".OnDisable"); }
  void OnDestroy() override { calls.push_back(label + ".OnDestroy"); }
};

// Adds a second object from inside its own Awake.
class Spawner : public Behaviour {
 public:
  void Awake() override {
    calls.push_back("spawner.Awake");
    GameObject& child = GameObject::Create("spawned");
    child.AddComponent<Probe>().label = "child";  // label set after Awake: Awake logs "p"
    calls.push_back("spawner.Awake.end");
  }
};

class Linker : public Behaviour {
 public:
  Ref<GameObject> other;
  Ref<Linker> peer;
  int value = 0;
};

// Only LateUpdate of its own: it must still get that phase, in registration order with the rest.
class LateOnly : public Behaviour {
 public:
  void LateUpdate() override { calls.push_back("late.LateUpdate"); }
};

}  // namespace

// Registers the fields under text names. The clone test expects all three in the copy, with the
// two references redirected when they point inside the copied tree.
HUSHWING_COMPONENT(Linker) {
  type.Field("other", &Linker::other).Field("peer", &Linker::peer).Field("value", &Linker::value);
}

class LifecycleTest : public hushwing::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The list is a global that outlives each test, so it is emptied before the body runs.
    calls.clear();
  }
};

TEST_F(LifecycleTest, FrameOrderFromCreationToDestroy) {
  GameObject& go = GameObject::Create("a");
  auto& probe = go.AddComponent<Probe>();
  EXPECT_EQ(calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));  // before AddComponent returns
  calls.clear();
  // 1/60 s frames against a 0.02 s fixed step: the first frame owes no fixed step yet.
  world().Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"p.Start", "p.Update", "p.LateUpdate"}));
  calls.clear();
  // Two frames make 2/60 = 0.033 s, which covers one step of 0.02 s and leaves 0.013 s over. Start
  // is absent because it ran in the first frame.
  world().Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"p.FixedUpdate", "p.Update", "p.LateUpdate"}));
  calls.clear();
  Destroy(go);
  Ref<Probe> handle(&probe);
  EXPECT_TRUE(handle);  // carried out at the end of the frame
  world().Frame();
  EXPECT_FALSE(handle);
  // The frame that carries out the destroy runs its ordinary phases first, so only the last two
  // entries are compared: OnDisable, then OnDestroy.
  EXPECT_EQ(calls.back(), "p.OnDestroy");
  EXPECT_EQ(calls[calls.size() - 2], "p.OnDisable");
}

TEST_F(LifecycleTest, CreationInsideAnotherAwakeRunsAtOnce) {
  GameObject::Create("s").AddComponent<Spawner>();
  // The child's two callbacks fall between the spawner's entries, which proves they ran inside
  // AddComponent and were not queued. Spawner does not log its own OnEnable, so nothing follows.
  EXPECT_EQ(calls, (std::vector<std::string>{"spawner.Awake", "p.Awake", "p.OnEnable", "spawner.Awake.end"}));
}

TEST_F(LifecycleTest, InactiveObjectAwakesWhenFirstActivated) {
  GameObject& parent = GameObject::Create("parent");
  parent.SetActive(false);
  GameObject& child = GameObject::Create("child");
  // The child is put under the inactive parent before it gets its component; added earlier, the
  // Probe would have awakened at once.
  child.transform().SetParent(&parent.transform());
  child.AddComponent<Probe>();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(child.activeInHierarchy());
  // The child's own flag stays true. It is inactive only through its parent, so activating the
  // parent is enough to wake it.
  EXPECT_TRUE(child.activeSelf());
  parent.SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  calls.clear();
  parent.SetActive(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"p.OnDisable"}));
}

TEST_F(LifecycleTest, DisabledComponentSkipsUpdateButKeepsRoutines) {
  GameObject& go = GameObject::Create("a");
  auto& probe = go.AddComponent<Probe>();
  int ticks = 0;
  // The counter is passed as a parameter, not captured. A coroutine keeps its parameters in its
  // own frame, but captures live in the lambda object, a temporary that is gone once this
  // statement ends.
  probe.StartCoroutine([](int& t) -> Routine {
    while (true) {
      ++t;
      co_await NextFrame{};
    }
  }(ticks));
  world().Frame();
  probe.set_enabled(false);
  // Cleared after disabling, so the OnDisable entry is dropped and an empty list means that no
  // frame phase reached the component.
  calls.clear();
  int before = ticks;
  world().Frame();
  EXPECT_TRUE(calls.empty());
  // The routine counts 1 on starting and 2 after the first frame, so the frame with the component
  // disabled brings it to 3.
  EXPECT_EQ(ticks, before + 1);
  go.SetActive(false);  // deactivating the object stops them
  world().RunFrames(3);
  EXPECT_EQ(ticks, before + 1);
}

TEST_F(LifecycleTest, HandleOfReusedSlotStaysAbsent) {
  Ref<GameObject> stale(&GameObject::Create("first"));
  DestroyImmediate(*stale.get());
  EXPECT_FALSE(stale);
  GameObject& second = GameObject::Create("second");  // takes the freed slot
  // The dead handle still reports its index, and the new object has the same one. The index alone
  // therefore cannot decide whether a handle is alive.
  EXPECT_EQ(second.id().index, stale.id().index);
  EXPECT_FALSE(stale);
  EXPECT_THROW(stale->name(), DestroyedObjectError);
}

TEST_F(LifecycleTest, DestroyAfterDelayRunsOnGameTime) {
  Ref<GameObject> go(&GameObject::Create("a"));
  Destroy(*go, 0.5f);
  Time::set_timeScale(0.0f);
  // Sixty frames are one real second, twice the delay, yet no game time passes at scale zero.
  world().RunFrames(60);
  EXPECT_TRUE(go);
  Time::set_timeScale(1.0f);
  // 29 frames are 0.483 s, short of the 0.5 s delay; two more make 0.517 s and pass it.
  world().RunFrames(29);
  EXPECT_TRUE(go);
  world().RunFrames(2);
  EXPECT_FALSE(go);
}

TEST_F(LifecycleTest, CloneRemapsReferencesInsideTheTree) {
  GameObject& outside = GameObject::Create("outside");
  GameObject& root = GameObject::Create("root");
  GameObject& child = GameObject::Create("child");
  child.transform().SetParent(&root.transform());
  auto& a = root.AddComponent<Linker>();
  auto& b = child.AddComponent<Linker>();
  a.other = &child;
  a.peer = &b;
  a.value = 7;
  b.other = &outside;

  GameObject& clone = Instantiate(root, glm::vec3(5, 0, 0), Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(clone.name(), "root(Clone)");
  auto* ca = clone.GetComponent<Linker>();
  auto* cb = clone.transform().GetChild(0).gameObject().GetComponent<Linker>();
  ASSERT_TRUE(ca && cb);
  EXPECT_EQ(ca->value, 7);
  EXPECT_EQ(ca->other.get(), &cb->gameObject());  // into the clone
  EXPECT_EQ(ca->peer.get(), cb);
  EXPECT_EQ(cb->other.get(), &outside);  // outside the tree: unchanged
  EXPECT_TRUE(Vector3::Equal(clone.transform().position(), glm::vec3(5, 0, 0)));
  // A yaw of 90 degrees turns forward from +z to +x, so the clone took the given rotation as well
  // as the position.
  EXPECT_TRUE(Vector3::Equal(clone.transform().forward(), glm::vec3(1, 0, 0)));
}

// The world finds an object to free, and a clone's parts among the templates, by where it keeps
// them; compactions and other objects leaving move them, and every later destroy still frees
// the right one.
TEST_F(LifecycleTest, DestroysAndClonesFindTheirObjectsAfterOthersMoved) {
  std::vector<Ref<GameObject>> objects;
  for (const char* name : {"a", "b", "c", "d", "e"}) objects.emplace_back(&GameObject::Create(name));
  GameObject& templateRoot = world().CreateAsset("template");
  GameObject& templateChild = world().CreateAsset("part");
  templateChild.transform().SetParent(&templateRoot.transform());
  GameObject& spare = world().CreateAsset("spare");
  world().DiscardAsset(templateChild);  // the last asset moves into the child's place
  Destroy(*objects[1]);
  world().RunFrames(1);
  Destroy(*objects[3]);
  // Cloned while the destroy of "d" is still pending, so the new object joins the list before "d"
  // leaves it.
  GameObject& clone = Instantiate(spare);
  world().RunFrames(1);
  EXPECT_FALSE(objects[1]);
  EXPECT_FALSE(objects[3]);
  std::vector<std::string> names;
  for (GameObject* o : world().objects()) names.push_back(o->name());
  // The survivors keep their creation order, and the assets are not listed among the world's
  // objects.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "e", "spare(Clone)"}));
  DestroyImmediate(clone);
  DestroyImmediate(*objects[4]);
  world().RunFrames(1);
  EXPECT_EQ(world().objects().size(), 2u);
  // Discarding the child asset also detached it from its parent.
  EXPECT_EQ(templateRoot.transform().childCount(), 0);
  EXPECT_TRUE(spare.isAsset());
}

TEST_F(LifecycleTest, FindObjectOfTypeSeesActiveObjectsOnly) {
  GameObject& go = GameObject::Create("a");
  go.AddComponent<Linker>();
  EXPECT_NE(FindObjectOfType<Linker>(), nullptr);
  go.SetActive(false);
  EXPECT_EQ(FindObjectOfType<Linker>(), nullptr);
  // Passing true includes inactive objects in the search.
  EXPECT_NE(FindObjectOfType<Linker>(true), nullptr);
}

TEST_F(LifecycleTest, ExceptionInUpdateIsLoggedAndTheFrameGoesOn) {
  struct Thrower : Behaviour {
    void Update() override { throw std::runtime_error("boom"); }
  };
  // Added before the Probe, so the throw comes ahead of the Probe's Update in the same frame.
  GameObject::Create("t").AddComponent<Thrower>();
  GameObject::Create("p").AddComponent<Probe>();
  world().RunFrames(2);
  EXPECT_TRUE(log->Contains("boom"));
  EXPECT_NE(std::find(calls.begin(), calls.end(), "p.Update"), calls.end());
}

TEST_F(LifecycleTest, PhasesAndStartsGoInRegistrationOrder) {
  auto& a = GameObject::Create("a").AddComponent<Probe>();
  a.label = "a";
  a.set_enabled(false);
  GameObject::Create("b").AddComponent<LateOnly>();
  auto& c = GameObject::Create("c").AddComponent<Probe>();
  c.label = "c";
  c.set_enabled(false);
  auto& d = GameObject::Create("d").AddComponent<Probe>();
  d.label = "d";
  auto frameCalls = [&] {
    calls.clear();
    world().Frame();
    // Whether a frame owes a fixed step depends on the accumulated time, so those entries are
    // removed to keep the expected lists stable.
    std::erase_if(calls, [](const std::string& s) { return s.ends_with("FixedUpdate"); });
    return calls;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(frameCalls(), (V{"d.Start", "d.Update", "late.LateUpdate", "d.LateUpdate"}));
  // Enabled in the other order, they start in the order they were added, and then update
  // before the one that started first.
  c.set_enabled(true);
  // "c" is enabled before "a", yet both Start and the later phases follow the order in which the
  // components were added.
  a.set_enabled(true);
  EXPECT_EQ(frameCalls(), (V{"a.Start", "c.Start", "a.Update", "c.Update", "d.Update", "a.LateUpdate",
                             "late.LateUpdate", "c.LateUpdate", "d.LateUpdate"}));
  // Disabled before its Start ever ran, a component starts once it is enabled again.
  auto& e = GameObject::Create("e").AddComponent<Probe>();
  e.label = "e";
  e.set_enabled(false);
  frameCalls();
  e.set_enabled(true);
  // The frame in between ran with "e" disabled and did not use up its Start. The others have
  // started already, so its Start leads the list.
  EXPECT_EQ(frameCalls().front(), "e.Start");
}
