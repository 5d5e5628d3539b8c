/*
 * Checks coroutines and delayed calls that a Behaviour owns: when each stretch runs, which clock a
 * wait follows, and what stops it. A routine runs up to its first wait inside StartCoroutine and
 * then goes on only as frames are stepped. Results come back through references to locals of the
 * test, which outlive the frames being stepped. The wait tests check just before and just after
 * the due time, because frames advance in steps of 1/60 s.
 */
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "world_fixture.h"

using namespace engine;

namespace {

class Host : public Behaviour {
 public:
  int fired = 0;
  void Fire() { ++fired; }
};

}  // namespace

// The text name is what lets Invoke("Fire", ...) find the method.
HUSHWING_COMPONENT(Host) { type.Method("Fire", &Host::Fire); }

class RoutineTest : public hushwing::testing::EngineTest {
 protected:
  // Creates the object on first use and returns the same component afterwards. The pointer is not
  // reset on destruction, so host() must not be called in a test once its object is gone.
  Host& host() {
    if (!host_) host_ = &GameObject::Create("host").AddComponent<Host>();
    return *host_;
  }
  Host* host_ = nullptr;
};

TEST_F(RoutineTest, FirstStretchRunsInsideStartCoroutine) {
  std::vector<int> steps;
  host().StartCoroutine([](std::vector<int>& s) -> Routine {
    s.push_back(1);
    co_await NextFrame{};
    s.push_back(2);
  }(steps));
  EXPECT_EQ(steps, std::vector<int>{1});
  world().Frame();
  EXPECT_EQ(steps, (std::vector<int>{1, 2}));
}

TEST_F(RoutineTest, GameTimeWaitsHoldAtTimeScaleZeroRealTimeWaitsDoNot) {
  bool game = false, real = false;
  host().StartCoroutine([](bool& done) -> Routine {
    co_await WaitForSeconds(1.0f);
    done = true;
  }(game));
  host().StartCoroutine([](bool& done) -> Routine {
    co_await WaitForSecondsRealtime(1.0f);
    done = true;
  }(real));
  Time::set_timeScale(0.0f);
  // Two real seconds pass, enough for the realtime wait of one second, while game time does not
  // leave 0.
  world().RunFrames(120);
  EXPECT_TRUE(real);
  EXPECT_FALSE(game);
  EXPECT_EQ(Time::time(), 0.0f);
  Time::set_timeScale(1.0f);
  // 59 frames are 0.983 s of game time, just short; two more make 1.017 s.
  world().RunFrames(59);
  EXPECT_FALSE(game);
  world().RunFrames(2);
  EXPECT_TRUE(game);
}

TEST_F(RoutineTest, NoFixedStepsWhileTimeScaleIsZero) {
  struct Counter : Behaviour {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
  };
  auto& c = GameObject::Create("c").AddComponent<Counter>();
  world().RunFrames(60);  // one second: 50 steps of 0.02 s (within one step of rounding)
  EXPECT_NEAR(c.fixed, 50, 1);
  Time::set_timeScale(0.0f);
  int before = c.fixed;
  world().RunFrames(60);
  // Compared exactly, with no tolerance: not even a step left over from earlier time may run.
  EXPECT_EQ(c.fixed, before);
}

// A hold stops game time and fixed steps on top of the time scale, which stays as its owner left
// it; the timeline clock goes on in real time meanwhile, and no further.
TEST_F(RoutineTest, AHeldGameStandsStillWhateverTheTimeScale) {
  struct Counter : Behaviour {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
  };
  auto& c = GameObject::Create("c").AddComponent<Counter>();
  world().RunFrames(60);
  const double game = Time::timeAsDouble(), timeline = Time::timelineTime();
  const int steps = c.fixed;
  Time::set_held(true);
  // The scale changes to zero and back during the hold. Setting it to 1 must not release the game,
  // because the hold is a separate condition.
  Time::set_timeScale(0.0f);  // an ad opens and closes meanwhile
  world().RunFrames(30);
  Time::set_timeScale(1.0f);
  world().RunFrames(30);
  EXPECT_EQ(Time::timeAsDouble(), game);
  EXPECT_EQ(c.fixed, steps);
  // 30 + 30 frames make one second on the timeline clock, while game time and the step count have
  // not moved.
  EXPECT_NEAR(Time::timelineTime() - timeline, 1.0, 1e-6);
  Time::set_held(false);
  world().RunFrames(60);
  EXPECT_NEAR(Time::timeAsDouble() - game, 1.0, 1e-6);
  // The timeline has the held second plus this one, 2.0 in all, against 1.0 of game time.
  EXPECT_NEAR(Time::timelineTime() - timeline, 2.0, 1e-6);
}

TEST_F(RoutineTest, NestedRoutineFinishesBeforeItsParentGoesOn) {
  std::vector<std::string> order;
  auto inner = [](std::vector<std::string>& o) -> Routine {
    o.push_back("inner start");
    co_await WaitForSeconds(0.1f);
    o.push_back("inner end");
  };
  // The inner lambda is taken by value, so the outer routine's frame keeps its own copy across the
  // wait.
  host().StartCoroutine([](std::vector<std::string>& o, auto inner) -> Routine {
    o.push_back("outer start");
    co_await inner(o);
    o.push_back("outer end");
  }(order, inner));
  EXPECT_EQ(order, (std::vector<std::string>{"outer start", "inner start"}));
  world().RunSeconds(0.2);
  EXPECT_EQ(order, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer end"}));
}

TEST_F(RoutineTest, StopRules) {
  int ticks = 0;
  auto loop = [](int& t) -> Routine {
    while (true) {
      ++t;
      co_await NextFrame{};
    }
  };
  Coroutine c = host().StartCoroutine(loop(ticks));
  world().RunFrames(2);
  host().StopCoroutine(c);
  int at = ticks;
  world().RunFrames(2);
  EXPECT_EQ(ticks, at);
  EXPECT_FALSE(c.running());

  // A routine may stop all routines of its own behaviour, itself included.
  Host& h = host();
  int after = 0;
  h.StartCoroutine([](Host& self, int& a) -> Routine {
    co_await NextFrame{};
    self.StopAllCoroutines();
    // Stopping takes effect at the next wait, so this increment counts and the one after the wait
    // is never reached.
    ++a;  // the rest of this stretch still runs
    co_await NextFrame{};
    ++a;
  }(h, after));
  world().RunFrames(3);
  EXPECT_EQ(after, 1);

  // Destroying the object stops them too.
  h.StartCoroutine(loop(ticks));
  // Read after StartCoroutine, which has already run the first increment.
  at = ticks;
  Destroy(h.gameObject());
  world().RunFrames(3);
  // Destroy is carried out at the end of the next frame, so the loop gets one more tick there and
  // none in the two frames after.
  EXPECT_EQ(ticks, at + 1);
}

TEST_F(RoutineTest, WaitUntilAndAwaitingAStartedRoutine) {
  bool flag = false, done = false;
  Coroutine gate = host().StartCoroutine([](bool& f) -> Routine { co_await WaitUntil([&f] { return f; }); }(flag));
  host().StartCoroutine([](Coroutine g, bool& d) -> Routine {
    co_await g;
    d = true;
  }(gate, done));
  world().RunFrames(5);
  EXPECT_FALSE(done);
  flag = true;
  // One frame is enough both for the gate to finish and for the routine awaiting it to go on.
  world().Frame();
  EXPECT_TRUE(done);
}

TEST_F(RoutineTest, InvokeRepeatingAndCancel) {
  Host& h = host();
  h.Invoke("Fire", 0.5f);
  // Here the name is only a key for CancelInvoke; the callable supplies the work, so no registered
  // method is needed.
  h.InvokeRepeating("counter", 0.0f, 0.25f, [&h] { h.Fire(); });
  world().RunSeconds(1.0);
  // once at 0.5 s; repeating at 0, 0.25, 0.5, 0.75, 1.0
  EXPECT_GE(h.fired, 5);
  // The repeat due at 1.0 s falls on the edge of the run. It fires four or five times, plus the
  // single call, giving 5 or 6.
  EXPECT_LE(h.fired, 6);
  h.CancelInvoke("counter");
  int at = h.fired;
  world().RunSeconds(1.0);
  EXPECT_EQ(h.fired, at);
  h.Invoke("NoSuchMethod", 0.1f);
  // No frame has run since the call, so the unknown name is reported by Invoke itself, not when
  // the delay ends.
  EXPECT_TRUE(log->Contains("NoSuchMethod"));
}
