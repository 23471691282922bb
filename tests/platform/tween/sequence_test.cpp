// Sequences: the timeline that Append, Join, Insert, intervals and callbacks build, ownership of nested tweens,
// loops, Goto, and callbacks and destroyed targets inside a sequence.
#include <vector>

#include "tween_test_support.h"

using namespace engine;
using namespace engine::tween;
using tween_test::Calls;
using tween_test::TweenTest;

namespace {

TEST_F(TweenTest, SequenceLaysOutAppendJoinInsertIntervalsAndCallbacks) {
  float a = 0, b = 0, d = 0;
  std::vector<uint64_t> midFrames, endFrames;
  Calls calls;
  Sequence s = CreateSequence();
  s.Append(FloatTo(a, 10.f, 1.f))      // 0.2 .. 1.2 (every position moves by the interval prepended last)
      .AppendInterval(0.3f)            // 1.2 .. 1.5
      .Join(FloatTo(b, 5.f, 0.5f))     // 0.2 .. 0.7, with the last tween placed, not the interval
      .Append(FloatTo(a, 20.f, 0.5f))  // 1.5 .. 2.0, from where the first tween left a
      .Insert(0.f, FloatTo(d, 1.f, 0.1f))
      .InsertCallback(0.6f, [&] { midFrames.push_back(Time::frameCount()); })
      .AppendCallback([&] { endFrames.push_back(Time::frameCount()); })
      .PrependInterval(0.2f);
  calls.Watch(s);
  EXPECT_FLOAT_EQ(s.Duration(), 2.f);

  Frames(2);
  EXPECT_EQ(a, 0.f);
  Frames(5);
  EXPECT_NEAR(a, 5.f, 1e-4f);
  EXPECT_EQ(b, 5.f);
  EXPECT_EQ(d, 1.f);
  Frames(5);
  EXPECT_EQ(a, 10.f);
  EXPECT_EQ(midFrames, (std::vector<uint64_t>{8}));
  Frames(6);
  EXPECT_NEAR(a, 16.f, 1e-4f);
  Frames(2);
  EXPECT_EQ(a, 20.f);
  EXPECT_EQ(endFrames, (std::vector<uint64_t>{20}));
  EXPECT_EQ(calls.complete, 1);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, TweensInASequenceBelongToItAndStopWithIt) {
  float a = 0, b = 0;
  Tween first = FloatTo(a, 10.f, 1.f).SetId(3);
  Tween second = FloatTo(b, 10.f, 1.f);
  Sequence s = CreateSequence();
  s.Append(first).Append(second);
  EXPECT_EQ(TotalPlaying(), 1);
  EXPECT_FALSE(IsTweening(3));  // the global controls see the sequence only
  EXPECT_EQ(tween::Kill(3), 0);
  first.Kill();  // ignored: the sequence drives it
  first.Pause();
  first.Goto(0.9f);
  EXPECT_EQ(a, 0.f);
  Frames(5);
  EXPECT_NEAR(a, 5.f, 1e-4f);
  EXPECT_EQ(b, 0.f);
  Frames(10);
  EXPECT_NEAR(b, 5.f, 1e-4f);
  s.Kill();
  Frames(5);
  EXPECT_NEAR(b, 5.f, 1e-4f);
  EXPECT_FALSE(second.IsActive());

  // Once played, a sequence takes no more items; a nested tween joins no second sequence.
  Debug::SetLogEnabled(false);
  float c = 0;
  Sequence played = CreateSequence();
  played.Append(FloatTo(c, 1.f, 1.f));
  Frames(1);
  played.Append(FloatTo(c, 2.f, 1.f)).AppendInterval(5.f);
  Sequence thief = CreateSequence();
  thief.Append(first);
  Debug::SetLogEnabled(true);
  EXPECT_FLOAT_EQ(played.Duration(), 1.f);
  EXPECT_FLOAT_EQ(thief.Duration(), 0.f);
}

TEST_F(TweenTest, SequenceCallbacksRunOncePerPassOfEveryLoop) {
  struct Case {
    const char* name;
    LoopType type;
    float dt;
    int frames;
  };
  const Case cases[] = {
      {"restart", LoopType::Restart, 0.1f, 30},
      {"yoyo", LoopType::Yoyo, 0.1f, 30},
      {"restart, long frames", LoopType::Restart, 0.25f, 12},  // two callbacks, or a pass end, in one frame
      {"yoyo, long frames", LoopType::Yoyo, 0.25f, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Runtime local;
    float v = 0;
    int atStart = 0, atMid = 0, atEnd = 0;
    Calls calls;
    Sequence s = CreateSequence();
    s.InsertCallback(0.f, [&] { ++atStart; })
        .Append(FloatTo(v, 10.f, 1.f))
        .InsertCallback(0.5f, [&] { ++atMid; })
        .AppendCallback([&] { ++atEnd; })
        .SetLoops(3, c.type);
    calls.Watch(s);
    if (c.dt == 0.1f) {
      Frames(13);
      EXPECT_NEAR(v, c.type == LoopType::Yoyo ? 7.f : 3.f, 1e-4f);
      Frames(c.frames - 13, c.dt);
    } else {
      Frames(c.frames, c.dt);
    }
    Frames(5, c.dt);
    EXPECT_EQ(v, 10.f);
    EXPECT_EQ(atStart, 3);
    EXPECT_EQ(atMid, 3);
    EXPECT_EQ(atEnd, 3);
    EXPECT_EQ(calls.step, 3);
    EXPECT_EQ(calls.complete, 1);
  }
}

TEST_F(TweenTest, GotoOnASequenceJumpsWithoutTheCallbacksOnTheWay) {
  float v = 0;
  int early = 0, late = 0;
  Calls calls;
  Sequence s = CreateSequence();
  s.Append(FloatTo(v, 10.f, 1.f)).InsertCallback(0.3f, [&] { ++early; }).InsertCallback(0.8f, [&] { ++late; });
  calls.Watch(s);
  s.Goto(0.5f);
  EXPECT_NEAR(v, 5.f, 1e-4f);
  EXPECT_FALSE(s.IsPlaying());
  Frames(2);
  EXPECT_NEAR(v, 5.f, 1e-4f);
  s.Play();
  Frames(3);
  EXPECT_NEAR(v, 8.f, 1e-4f);
  EXPECT_EQ(early, 0);
  EXPECT_EQ(late, 1);
  s.Goto(0.2f, true);  // back: what lies ahead runs again
  EXPECT_NEAR(v, 2.f, 1e-4f);
  Frames(8);
  EXPECT_EQ(v, 10.f);
  EXPECT_EQ(early, 1);
  EXPECT_EQ(late, 2);
  EXPECT_EQ(calls.complete, 1);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, KillingASequenceFromItsOwnCallbackStopsItAtOnce) {
  float v = 0;
  int later = 0;
  Calls calls;
  Sequence s = CreateSequence();
  s.Append(FloatTo(v, 10.f, 1.f)).InsertCallback(0.35f, [&] { s.Kill(); }).InsertCallback(0.35f, [&] { ++later; });
  calls.Watch(s);
  Frames(10);
  EXPECT_NEAR(v, 4.f, 1e-4f);
  EXPECT_EQ(later, 0);
  EXPECT_EQ(calls.complete, 0);
  EXPECT_EQ(calls.kill, 1);
}

TEST_F(TweenTest, LoopsAndNestedSequencesReplayFromTheCapturedStarts) {
  // A yoyo around a nested sequence of two tweens of one value.
  float v = 0;
  Sequence inner = CreateSequence();
  inner.Append(FloatTo(v, 1.f, 0.5f)).Append(FloatTo(v, 2.f, 0.5f));
  Sequence outer = CreateSequence();
  outer.AppendInterval(0.5f).Append(inner).SetLoops(2, LoopType::Yoyo);
  // Restart loops of a chain on one value: each pass starts again from the first tween's start.
  float w = 0;
  Sequence chain = CreateSequence();
  chain.Append(FloatTo(w, 10.f, 0.5f)).Append(FloatTo(w, 20.f, 0.5f)).SetLoops(2);

  Frames(7);
  EXPECT_NEAR(v, 0.4f, 1e-4f);
  EXPECT_NEAR(w, 14.f, 1e-4f);
  Frames(3);  // the chain's second pass begins
  EXPECT_NEAR(v, 1.f, 1e-4f);
  EXPECT_NEAR(w, 0.f, 1e-4f);
  Frames(5);
  EXPECT_EQ(v, 2.f);
  Frames(3);  // on the way back: the nested sequence at 0.7
  EXPECT_NEAR(v, 1.4f, 1e-4f);
  Frames(2);
  EXPECT_EQ(w, 20.f);
  Frames(12);
  EXPECT_EQ(v, 0.f);
  EXPECT_FALSE(outer.IsActive());
}

TEST_F(TweenTest, CompletingAnInfiniteSequenceEndsItsCurrentPass) {
  float v = 0;
  Calls calls;
  Sequence s = CreateSequence();
  s.Append(FloatTo(v, 10.f, 1.f)).SetLoops(-1, LoopType::Yoyo);
  calls.Watch(s);
  Frames(15);
  EXPECT_NEAR(v, 5.f, 1e-4f);
  s.Complete();
  EXPECT_EQ(v, 0.f);  // the pass back ends at the start
  EXPECT_EQ(calls.complete, 1);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, ANestedTweenWhoseTargetIsDestroyedIsDroppedAndTheSequenceGoesOn) {
  GameObject* go = GameObject::Create("g");
  float v = 0;
  int done = 0;
  Calls nested;
  Tween move = DOMove(go->transform(), {5, 0, 0}, 1.f);
  nested.Watch(move);
  Sequence s = CreateSequence();
  s.Append(move).Join(FloatTo(v, 10.f, 1.f)).AppendCallback([&] { ++done; });
  Frames(3);
  DestroyImmediate(go);
  Frames(10);
  EXPECT_EQ(v, 10.f);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(move.IsActive());
  EXPECT_EQ(nested.update, 3);
  EXPECT_EQ(nested.complete, 0);
  EXPECT_EQ(nested.kill, 0);
}

}  // namespace
