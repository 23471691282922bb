// Playback of single tweens on a real runtime: when they start, what they write, loops, delay, clocks, the transform
// shortcuts, and the manager's life with its runtime.
#include <cmath>

#include "tween_test_support.h"

using namespace engine;
using namespace engine::tween;
using tween_test::Calls;
using tween_test::TweenTest;

namespace {

// Starts a tween in its first Update, as gameplay code does.
class Starter : public Component {
 public:
  float value = 0;
  Tween tween;

 protected:
  void Update() override {
    if (!tween.Core())
      tween = To([this] { return value; }, [this](float v) { value = v; }, 10.f, 1.f).SetEase(Ease::Linear);
  }
};

TEST_F(TweenTest, RunsFromTheNextUpdateToExactlyItsEndThenDies) {
  float v = 0;
  Tween t = FloatTo(v, 7.3f, 1.f);
  Calls calls;
  calls.Watch(t);
  EXPECT_EQ(v, 0.f);
  EXPECT_TRUE(t.IsPlaying());
  Frames(1);
  EXPECT_NEAR(v, 0.73f, 1e-5f);
  Frames(8);
  EXPECT_NEAR(v, 6.57f, 1e-4f);
  EXPECT_EQ(calls.complete, 0);
  Frames(1);
  EXPECT_EQ(v, 7.3f);
  EXPECT_FALSE(t.IsActive());
  EXPECT_TRUE(t.IsComplete());
  Frames(3);
  EXPECT_EQ(v, 7.3f);
  EXPECT_EQ(calls.start, 1);
  EXPECT_EQ(calls.update, 10);
  EXPECT_EQ(calls.step, 1);
  EXPECT_EQ(calls.complete, 1);
  EXPECT_EQ(calls.kill, 1);
}

TEST_F(TweenTest, ATweenCreatedDuringAFrameFirstMovesInTheNextOne) {
  auto* s = GameObject::Create("s")->AddComponent<Starter>();
  Frames(1);  // Update creates it; the tween update of this frame must leave it alone
  ASSERT_TRUE(s->tween.IsActive());
  EXPECT_EQ(s->value, 0.f);
  Frames(1);
  EXPECT_NEAR(s->value, 1.f, 1e-5f);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEndsSoChainedTweensFollowEachOther) {
  float v = 0;
  FloatTo(v, 10.f, 1.f);
  FloatTo(v, 20.f, 1.f).SetDelay(1.f);  // created now, reads 10 when its delay ends
  float w = 0;
  Tween delayed = FloatTo(w, 10.f, 1.f).SetDelay(0.5f);
  Frames(3);
  EXPECT_EQ(w, 0.f);
  w = 6;  // changed during the delay: the tween starts from here
  Frames(7);
  EXPECT_NEAR(w, 8.f, 1e-4f);
  EXPECT_NEAR(delayed.Elapsed(), 0.5f, 1e-4f);
  EXPECT_EQ(v, 10.f);
  Frames(5);
  EXPECT_NEAR(v, 15.f, 1e-4f);
  Frames(5);
  EXPECT_EQ(v, 20.f);
  EXPECT_EQ(w, 10.f);
}

TEST_F(TweenTest, ZeroDurationCompletesOnItsFirstUpdateEvenWithTimeStopped) {
  Time::SetTimeScale(0);
  float v = 0;
  Calls calls;
  Tween t = FloatTo(v, 4.f, 0.f);
  calls.Watch(t);
  int fired = 0;
  DelayedCall(0.f, [&] { ++fired; });
  Frames(1);
  EXPECT_EQ(v, 4.f);
  EXPECT_EQ(calls.complete, 1);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, LoopTypesRepeatBounceOrAccumulate) {
  struct Case {
    const char* name;
    LoopType type;
    Ease ease;
    float at13, at20, atEnd;  // values after 1.3 s, 2.0 s and at the end of 3 loops of 1 s
  };
  const Case cases[] = {
      {"restart", LoopType::Restart, Ease::Linear, 3.f, 0.f, 10.f},
      {"yoyo", LoopType::Yoyo, Ease::Linear, 7.f, 0.f, 10.f},
      // The way back is the way out played backwards: OutQuad at 1 - 0.3 of its time.
      {"yoyo eased", LoopType::Yoyo, Ease::OutQuad, 9.1f, 0.f, 10.f},
      {"incremental", LoopType::Incremental, Ease::Linear, 13.f, 20.f, 30.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Runtime local;
    float v = 0;
    Calls calls;
    Tween t = FloatTo(v, 10.f, 1.f).SetEase(c.ease).SetLoops(3, c.type);
    calls.Watch(t);
    EXPECT_EQ(t.Duration(), 3.f);
    EXPECT_EQ(t.Duration(false), 1.f);
    Frames(13);
    EXPECT_NEAR(v, c.at13, 1e-4f);
    EXPECT_NEAR(t.Elapsed(false), 0.3f, 1e-4f);
    Frames(7);
    EXPECT_NEAR(v, c.at20, 1e-4f);
    EXPECT_EQ(calls.step, 2);
    Frames(10);
    EXPECT_EQ(v, c.atEnd);
    EXPECT_EQ(calls.step, 3);
    EXPECT_EQ(calls.complete, 1);
    EXPECT_FALSE(t.IsActive());
  }
}

TEST_F(TweenTest, InfiniteLoopsRunUntilCompleteEndsTheCurrentLoop) {
  float v = 0;
  Calls calls;
  Tween t = FloatTo(v, 10.f, 1.f).SetLoops(-1, LoopType::Incremental);
  calls.Watch(t);
  EXPECT_EQ(t.Duration(), -1.f);
  Frames(125);
  EXPECT_NEAR(v, 125.f, 1e-3f);
  EXPECT_EQ(calls.step, 12);
  EXPECT_TRUE(t.IsPlaying());
  t.Complete();
  EXPECT_NEAR(v, 130.f, 1e-3f);
  EXPECT_EQ(calls.complete, 1);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, DelayCountsOnceBeforeTheFirstLoop) {
  float v = 0;
  Tween t = FloatTo(v, 10.f, 1.f).SetDelay(0.5f).SetLoops(2);
  Frames(10);
  EXPECT_NEAR(v, 5.f, 1e-4f);
  Frames(10);
  EXPECT_NEAR(v, 5.f, 1e-4f);  // second loop, no second delay
  Frames(5);
  EXPECT_EQ(v, 10.f);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, RealTimeTweensIgnoreTheTimeScaleAndGameTimeTweensFollowIt) {
  float game = 0, real = 0;
  FloatTo(game, 10.f, 1.f);
  FloatTo(real, 10.f, 1.f).SetUpdate(true);
  int gameCalls = 0, realCalls = 0;
  DelayedCall(0.3f, [&] { ++gameCalls; });
  DelayedCall(
      0.3f, [&] { ++realCalls; }, true);
  Time::SetTimeScale(0);
  Frames(5);
  EXPECT_EQ(game, 0.f);
  EXPECT_NEAR(real, 5.f, 1e-4f);
  EXPECT_EQ(gameCalls, 0);
  EXPECT_EQ(realCalls, 1);
  Time::SetTimeScale(2);
  Frames(3);
  EXPECT_NEAR(game, 6.f, 1e-4f);
  EXPECT_NEAR(real, 8.f, 1e-4f);
  EXPECT_EQ(gameCalls, 1);
}

TEST_F(TweenTest, RelativeEndIsAddedToTheCapturedStart) {
  float v = 3;
  FloatTo(v, 10.f, 1.f).SetRelative();
  Transform& t = GameObject::Create("t")->transform();
  t.SetLocalPosition({1, 2, 3});
  DOLocalMove(t, {1, 0, -1}, 0.5f).SetRelative();
  Frames(10);
  EXPECT_EQ(v, 13.f);
  EXPECT_EQ(t.localPosition(), (Vector3{2, 2, 2}));
}

TEST_F(TweenTest, TransformShortcutsEndOnTheirTargetsAndRotateTheShortWay) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform().SetLocalPosition({10, 0, 0});
  Transform& t = GameObject::Create("child", &parent->transform())->transform();
  t.SetLocalEulerAngles({0, 350, 0});
  DOMove(t, {12, 4, 0}, 1.f);  // world position, under a moved parent
  DOScale(t, 3.f, 1.f);
  Tween turn = DOLocalRotate(t, {0, 10, 0}, 1.f).SetEase(Ease::Linear);
  Frames(5);
  const float yaw = t.localEulerAngles().y;
  EXPECT_NEAR(std::min(yaw, 360.f - yaw), 0.f, 0.05f);  // through 0, not back through 180
  Frames(5);
  EXPECT_NEAR(Vector3::Distance(t.position(), {12, 4, 0}), 0.f, 1e-5f);
  EXPECT_EQ(t.localPosition(), (Vector3{2, 4, 0}));
  EXPECT_EQ(t.localScale(), (Vector3{3, 3, 3}));
  EXPECT_NEAR(t.localEulerAngles().y, 10.f, 1e-3f);
}

TEST_F(TweenTest, JumpArcsAndLandsExactlyOnItsEnd) {
  Transform& t = GameObject::Create("j")->transform();
  t.SetPosition({0, 1, 0});
  Sequence jump = DOJump(t, {4, 1, 2}, 3.f, 2, 1.f);
  Frames(2);  // a fifth of the way, near the top of the first arc
  EXPECT_NEAR(t.position().x, 0.8f, 1e-4f);
  EXPECT_NEAR(t.position().y, 1.f + 3.f * 0.96f, 1e-4f);
  Frames(3);  // first landing
  EXPECT_NEAR(t.position().y, 1.f, 1e-4f);
  Frames(5);
  EXPECT_EQ(t.position(), (Vector3{4, 1, 2}));
  EXPECT_FALSE(jump.IsActive());

  // The in-place bounce of the win effect: from where it is back to the same place.
  t.SetPosition({1, 0, 1});
  DOJump(t, t.position(), 2.f, 1, 0.4f);
  Frames(2);
  EXPECT_NEAR(t.position().y, 2.f, 1e-4f);
  Frames(2);
  EXPECT_EQ(t.position(), (Vector3{1, 0, 1}));
}

TEST_F(TweenTest, PunchScaleSwingsBothWaysAndReturnsToTheStartScale) {
  Transform& t = GameObject::Create("p")->transform();
  t.SetLocalScale({2, 2, 2});
  DOPunchScale(t, {1, 1, 0}, 1.f, 4, 0.5f);
  float high = 2, low = 2;
  for (int i = 0; i < 20; ++i) {
    rt.RunFrame(0.05f);
    high = std::max(high, t.localScale().x);
    low = std::min(low, t.localScale().x);
    EXPECT_EQ(t.localScale().z, 2.f);
  }
  EXPECT_GT(high, 2.5f);
  EXPECT_LT(low, 1.9f);      // past the start...
  EXPECT_GT(low, 2 - 0.5f);  // ...by less, at elasticity 0.5
  EXPECT_EQ(t.localScale(), (Vector3{2, 2, 2}));
}

TEST_F(TweenTest, EachRuntimeHasItsOwnManagerAndItsTweensDieSilentlyWithIt) {
  float v = 0;
  Tween left;
  Calls calls;
  {
    Runtime other;
    left = FloatTo(v, 10.f, 1.f);
    calls.Watch(left);
    other.RunFrame(0.1f);
    EXPECT_EQ(TotalPlaying(), 1);
  }
  EXPECT_EQ(TotalPlaying(), 0);  // the fixture's runtime is current again and never saw it
  EXPECT_FALSE(left.IsActive());
  left.Kill(true);
  left.Goto(0.5f);
  Frames(3);
  EXPECT_NEAR(v, 1.f, 1e-5f);
  EXPECT_EQ(calls.complete, 0);
  EXPECT_EQ(calls.kill, 0);
}

}  // namespace
