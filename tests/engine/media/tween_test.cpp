/*
 * Checks easing curves by value, and tweens by running the world and reading the transform they
 * drive. Tween time is game time, so results depend on how many frames have run, on the time scale
 * and on the frame a tween is made in, which does not count. Several tests therefore run one extra
 * frame before they measure.
 */
#include <cmath>

#include "engine/media/tween.h"
#include "world_fixture.h"

using namespace engine;

namespace {
class TweenTest : public hushwing::testing::EngineTest {
 protected:
  // Frames of 1/60 s; a tween counts from the first frame after the one it is made in.
  void RunTweenSeconds(double seconds) { world().RunFrames(int(std::lround(seconds * 60.0))); }
};
}  // namespace

TEST(EaseTest, ValuesAtStartMiddleAndEnd) {
  struct Case {
    Ease ease;
    float at0, atHalf, at1;
  };
  // The middle values follow from the curves: InQuart is 0.5^4 = 0.0625, and OutCubic is 1 - 0.5^3
  // = 0.875. OutBack and OutElastic are above 1 there because they overshoot the target before
  // settling on it.
  const Case cases[] = {
      {Ease::Linear, 0, 0.5f, 1},
      {Ease::InSine, 0, 1 - std::sqrt(0.5f), 1},
      {Ease::OutSine, 0, std::sqrt(0.5f), 1},
      {Ease::InOutSine, 0, 0.5f, 1},
      {Ease::InQuad, 0, 0.25f, 1},
      {Ease::OutQuad, 0, 0.75f, 1},
      {Ease::InOutQuad, 0, 0.5f, 1},
      {Ease::InCubic, 0, 0.125f, 1},
      {Ease::OutCubic, 0, 0.875f, 1},
      {Ease::InQuart, 0, 0.0625f, 1},
      {Ease::OutQuart, 0, 0.9375f, 1},
      {Ease::InOutQuart, 0, 0.5f, 1},
      {Ease::OutBack, 0, 1.0876975f, 1},
      {Ease::OutElastic, 0, 1.0156250f, 1},
      {Ease::Punch, 0, 0.0015f, 0},  // back where it started
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Evaluate(c.ease, 0.0f), c.at0, 1e-6f) << int(c.ease);
    EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.atHalf, 1e-4f) << int(c.ease);
    EXPECT_NEAR(Evaluate(c.ease, 1.0f), c.at1, 1e-6f) << int(c.ease);
    EXPECT_EQ(Evaluate(c.ease, -1.0f), Evaluate(c.ease, 0.0f)) << "clamped below";
    EXPECT_EQ(Evaluate(c.ease, 2.0f), Evaluate(c.ease, 1.0f)) << "clamped above";
  }
  float peak = 0.0f;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, Evaluate(Ease::Punch, i / 100.0f));
  EXPECT_NEAR(peak, 1.0f, 1e-3f);  // a punch reaches its target once
}

TEST_F(TweenTest, GameTimeDrivesTweensAndTimeScaleZeroHoldsThem) {
  GameObject& go = GameObject::Create("mover");
  int completed = 0;
  Tween t = Tween::MoveX(go.transform(), 10.0f, 1.0f).OnComplete([&] { ++completed; });
  // Moves y after the tween is made, so a tween that wrote the whole position would undo it.
  go.transform().set_position({0, 3, 0});
  Time::set_timeScale(0.0f);
  // These frames also use up the one the tween was made in, so the 0.5 s below counts in full.
  world().RunFrames(120);
  EXPECT_EQ(go.transform().position().x, 0.0f);
  Time::set_timeScale(1.0f);
  RunTweenSeconds(0.5);
  EXPECT_NEAR(go.transform().position().x, 5.0f, 1e-3f);
  EXPECT_EQ(go.transform().position().y, 3.0f);  // one axis only
  EXPECT_TRUE(t.active());
  // One frame beyond the end, so that rounding in the summed frame times cannot leave the tween
  // just short of it.
  RunTweenSeconds(0.5 + 1.0 / 60.0);
  EXPECT_EQ(go.transform().position().x, 10.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(t.active());
  // Completion must be reported once, not on each later frame.
  world().RunFrames(10);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, DelayedEndlessYoyoReadsItsStartLateAndDiesWithItsObject) {
  GameObject& go = GameObject::Create("wobble");
  bool completed = false;
  Tween t = Tween::RotateAxis(go.transform(), Axis::Z, 40.0f, 1.0f)
                .SetDelay(0.5f)
                .SetLoops(-1, LoopType::Yoyo)
                .OnComplete([&] { completed = true; });
  world().RunFrames(1);  // the frame it is made in
  RunTweenSeconds(0.25);
  go.transform().set_localEulerAngles({0, 0, 10});  // moved during the delay: the tween starts here
  auto z = [&] { return go.transform().localEulerAngles().z; };
  RunTweenSeconds(0.25);
  // The 0.5 s delay is now over and the start is read as 10, not the 0 at creation. From there to
  // 40 in 1 s, half a second gives 25 and a full one 40.
  EXPECT_NEAR(z(), 10.0f, 1e-3f);
  RunTweenSeconds(0.5);
  EXPECT_NEAR(z(), 25.0f, 1e-3f);
  RunTweenSeconds(0.5);
  EXPECT_NEAR(z(), 40.0f, 1e-3f);
  RunTweenSeconds(0.5);
  EXPECT_NEAR(z(), 25.0f, 1e-3f);  // on its way back
  RunTweenSeconds(10.0);
  EXPECT_NEAR(z(), 25.0f, 1e-3f);  // an even number of loops later: same place, same way
  Destroy(go);
  world().RunFrames(2);
  // Losing its object ends the tween, though it would loop forever, and this does not count as
  // completing.
  EXPECT_FALSE(t.active());
  EXPECT_EQ(Tween::activeCount(), 0);
  EXPECT_FALSE(completed);
}

TEST_F(TweenTest, KillStopsInPlaceAndPunchEndsWhereItBegan) {
  GameObject& go = GameObject::Create("box");
  Tween move = Tween::LocalMove(go.transform(), {4, 0, 0}, 1.0f);
  Tween punch = Tween::PunchScale(go.transform(), {4, 4, 4}, 0.5f);
  world().RunFrames(1);
  // A quarter of the way to 4 is 1, where Kill must leave the box.
  RunTweenSeconds(0.25);
  move.Kill();
  EXPECT_FALSE(move.active());
  // The punch lasts 0.5 s and was not killed, so it ends in this stretch while the box stays put.
  RunTweenSeconds(0.5);
  EXPECT_NEAR(go.transform().localPosition().x, 1.0f, 1e-3f);
  EXPECT_FALSE(punch.active());
  EXPECT_EQ(go.transform().localScale(), glm::vec3(1, 1, 1));
  move.SetEase(Ease::OutQuart).Kill();  // a dead handle ignores calls
}
