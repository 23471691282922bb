// Control of tweens: kill and complete, identifiers and targets, Goto and Restart, destroyed targets, and callbacks
// that kill, complete or create tweens while the manager is updating.
#include <functional>
#include <memory>
#include <string>

#include "platform/tween/internal/tween_core.h"
#include "tween_test_support.h"

using namespace engine;
using namespace engine::tween;
using tween_test::Calls;
using tween_test::TweenTest;

namespace {

TEST_F(TweenTest, KillAndCompleteRunTheCompletionCallbackNeverOrExactlyOnce) {
  struct Case {
    const char* name;
    bool autoKill;
    std::function<void(Tween&)> act;  // after 0.4 s of a 1 s tween from 0 to 10
    float value;
    int complete, kill;
    bool active;
  };
  const Case cases[] = {
      {"kill", true, [](Tween& t) { t.Kill(); }, 4.f, 0, 1, false},
      {"kill twice", true, [](Tween& t) { t.Kill(), t.Kill(); }, 4.f, 0, 1, false},
      {"kill completing", true, [](Tween& t) { t.Kill(true); }, 10.f, 1, 1, false},
      {"complete", true, [](Tween& t) { t.Complete(); }, 10.f, 1, 1, false},
      {"complete, complete, kill completing", true, [](Tween& t) { t.Complete(), t.Complete(), t.Kill(true); }, 10.f, 1,
       1, false},
      {"complete, kept", false, [](Tween& t) { t.Complete(), t.Complete(); }, 10.f, 1, 0, true},
      {"complete, kept, then kill completing", false, [](Tween& t) { t.Complete(), t.Kill(true); }, 10.f, 1, 1, false},
      {"kill by id", true, [](Tween&) { EXPECT_EQ(tween::Kill(7), 1); }, 4.f, 0, 1, false},
      {"complete by id", true,
       [](Tween&) {
         EXPECT_EQ(tween::Complete(7), 1);
         EXPECT_EQ(tween::Complete(7), 0);
       },
       10.f, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Runtime local;
    float v = 0;
    Calls calls;
    Tween t = FloatTo(v, 10.f, 1.f).SetId(7).SetAutoKill(c.autoKill);
    calls.Watch(t);
    Frames(4);
    c.act(t);
    Frames(10);  // nothing more may happen, whether killed or kept
    EXPECT_NEAR(v, c.value, 1e-4f);
    EXPECT_EQ(calls.complete, c.complete);
    EXPECT_EQ(calls.kill, c.kill);
    EXPECT_EQ(t.IsActive(), c.active);
    EXPECT_FALSE(t.IsPlaying());
  }
}

TEST_F(TweenTest, IdentifiersAndTargetsSelectWhatTheGlobalControlsTouch) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  float v1 = 0, v2 = 0, v3 = 0;
  Tween one = FloatTo(v1, 10.f, 1.f).SetId(1).SetTarget(a);
  Tween two = FloatTo(v2, 10.f, 1.f).SetId(2).SetTarget(b);
  Tween three = FloatTo(v3, 10.f, 1.f).SetId(2);
  Tween move = DOMove(a->transform(), {5, 0, 0}, 1.f);
  EXPECT_EQ(one.Id(), 1);
  EXPECT_FALSE(move.Id().has_value());
  EXPECT_EQ(TotalPlaying(), 4);

  EXPECT_EQ(tween::Pause(2), 2);
  EXPECT_EQ(tween::Pause(2), 0);
  EXPECT_TRUE(IsTweening(2));  // paused still counts
  Frames(2);
  EXPECT_EQ(v2, 0.f);
  EXPECT_EQ(TotalPlaying(), 2);
  EXPECT_EQ(tween::Play(2), 2);
  Frames(1);
  EXPECT_NEAR(v2, 1.f, 1e-5f);

  EXPECT_TRUE(IsTweeningTarget(a));
  EXPECT_TRUE(IsTweeningTarget(&a->transform()));
  EXPECT_EQ(KillTarget(a), 1);  // the object, not its transform
  EXPECT_FALSE(one.IsActive());
  EXPECT_TRUE(move.IsActive());
  EXPECT_EQ(CompleteTarget(&a->transform()), 1);
  EXPECT_EQ(a->transform().position(), (Vector3{5, 0, 0}));
  EXPECT_FALSE(IsTweeningTarget(&a->transform()));

  EXPECT_EQ(tween::Kill(2, true), 2);
  EXPECT_EQ(v2, 10.f);
  EXPECT_EQ(v3, 10.f);
  EXPECT_FALSE(IsTweening(2));
  EXPECT_EQ(TotalPlaying(), 0);
  EXPECT_EQ(tween::Kill(2), 0);
}

TEST_F(TweenTest, KillAllExceptKeepsOnlyTheListedIdsAndKillsTweensWithoutAny) {
  struct Probe {
    std::optional<int> id;
    bool kept;
    float v = 0;
    Calls calls;
  };
  Probe probes[] = {{-100, true, 0, {}}, {-90, true, 0, {}},           {1, true, 0, {}},
                    {5, false, 0, {}},   {std::nullopt, false, 0, {}}, {-80, false, 0, {}}};
  for (Probe& p : probes) {
    Tween t = FloatTo(p.v, 10.f, 1.f);
    if (p.id) t.SetId(*p.id);
    p.calls.Watch(t);
  }
  int waited = 0;
  DelayedCall(
      0.5f, [&] { ++waited; }, true);  // a wait without an id: a reset cancels it
  Frames(2);
  EXPECT_EQ(KillAllExcept({-100, -90, 1}), 4);
  Frames(10);
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.id ? std::to_string(*p.id) : "no id");
    EXPECT_NEAR(p.v, p.kept ? 10.f : 2.f, 1e-4f);
    EXPECT_EQ(p.calls.complete, p.kept ? 1 : 0);
    EXPECT_EQ(p.calls.kill, 1);
  }
  EXPECT_EQ(waited, 0);
}

TEST_F(TweenTest, GotoAppliesThePositionAndPausesUnlessAskedToPlay) {
  float v = 2;
  Calls calls;
  Tween t = FloatTo(v, 12.f, 1.f).SetDelay(0.3f);
  calls.Watch(t);
  t.Goto(0.5f);  // before any frame: starts it (reads 2 now), the delay is not part of the position
  EXPECT_NEAR(v, 7.f, 1e-5f);
  EXPECT_FALSE(t.IsPlaying());
  Frames(3);
  EXPECT_NEAR(v, 7.f, 1e-5f);
  t.Goto(0.2f, true);
  EXPECT_NEAR(v, 4.f, 1e-5f);
  Frames(2);
  EXPECT_NEAR(v, 6.f, 1e-4f);
  EXPECT_EQ(calls.update, 2);  // the jumps themselves run no update callback
  t.Goto(5.f);
  EXPECT_EQ(v, 12.f);
  EXPECT_EQ(calls.complete, 1);
  EXPECT_EQ(calls.kill, 1);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, RestartReplaysAKeptTweenFromItsCapturedStartAndDelay) {
  float v = 1;
  Calls calls;
  Tween t = FloatTo(v, 11.f, 1.f).SetAutoKill(false).SetDelay(0.2f);
  calls.Watch(t);
  Frames(12);
  EXPECT_EQ(v, 11.f);
  EXPECT_TRUE(t.IsComplete());
  EXPECT_TRUE(t.IsActive());
  EXPECT_FALSE(t.IsPlaying());
  t.Restart();
  EXPECT_EQ(v, 1.f);
  EXPECT_TRUE(t.IsPlaying());
  Frames(2);
  EXPECT_EQ(v, 1.f);
  Frames(5);
  EXPECT_NEAR(v, 6.f, 1e-4f);
  Frames(5);
  EXPECT_EQ(v, 11.f);
  EXPECT_EQ(calls.start, 1);
  EXPECT_EQ(calls.complete, 2);
  EXPECT_EQ(calls.kill, 0);
}

TEST_F(TweenTest, DelayedCallRunsItsCallbackOnceWhenItCompletes) {
  std::string log;
  DelayedCall(0.3f, [&] { log += "n"; }).OnComplete([&] { log += "N"; });
  Tween completed = DelayedCall(5.f, [&] { log += "c"; });
  Tween killed = DelayedCall(0.1f, [&] { log += "k"; });
  killed.Kill();
  completed.Complete();
  completed.Kill(true);
  EXPECT_EQ(log, "c");
  Frames(2);
  EXPECT_EQ(log, "c");
  Frames(1);
  EXPECT_EQ(log, "cnN");
  Frames(10);
  EXPECT_EQ(log, "cnN");
}

class Fader : public Component {
 public:
  float alpha = 1;
};

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedDiesWithoutRunningItsCallbacks) {
  struct Case {
    const char* name;
    std::function<Tween(GameObject*)> make;
    std::function<void(GameObject*)> destroy;
    int updatesAfter;  // a deferred destruction lets the tween run to the end of that frame
  };
  const Case cases[] = {
      {"move, object destroyed at once",
       [](GameObject* go) {
         return DOMove(go->transform(), {9, 0, 0}, 1.f);
       },
       [](GameObject* go) { DestroyImmediate(go); }, 0},
      {"move, object destroyed at the end of the frame",
       [](GameObject* go) {
         return DOMove(go->transform(), {9, 0, 0}, 1.f);
       },
       [this](GameObject* go) {
         Destroy(go);
         Frames(1);
       },
       1},
      {"jump, object destroyed at once",
       [](GameObject* go) {
         return Tween(DOJump(go->transform(), {0, 0, 9}, 2.f, 3, 1.f));
       },
       [](GameObject* go) { DestroyImmediate(go); }, 0},
      {"value of a component that is destroyed",
       [](GameObject* go) {
         Fader* f = go->AddComponent<Fader>();  // raw pointers in the accessors, as gameplay code writes them
         return To([f] { return f->alpha; }, [f](float a) { f->alpha = a; }, 0.f, 1.f).SetTarget(f);
       },
       [](GameObject* go) { DestroyImmediate(go->GetComponent<Fader>()); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Runtime local;
    GameObject* go = GameObject::Create("target");
    Calls calls;
    Tween t = c.make(go);
    calls.Watch(t);
    Frames(3);
    const int updates = calls.update;
    c.destroy(go);
    Frames(20);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(calls.update, updates + c.updatesAfter);
    EXPECT_EQ(calls.complete, 0);
    EXPECT_EQ(calls.kill, 0);
    EXPECT_EQ(TotalPlaying(), 0);
  }
}

TEST_F(TweenTest, DestroyingTheTargetInsideItsOwnCallbackStopsTheRestOfThatUpdate) {
  GameObject* go = GameObject::Create("g");
  Calls calls;
  Tween t = DOScale(go->transform(), 2.f, 0.1f);  // ends in the first frame...
  calls.Watch(t);
  t.OnUpdate([&] {
    ++calls.update;
    DestroyImmediate(go);
  });
  Frames(2);
  EXPECT_EQ(calls.update, 1);
  EXPECT_EQ(calls.step, 0);  // ...but must not go on to callbacks that would touch the destroyed transform
  EXPECT_EQ(calls.complete, 0);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, CallbacksMayKillCompleteOrCreateTweensWhileTheManagerUpdates) {
  float a = 0, b = 0, c = 0, d = 0;
  Calls ca, cb, cd;
  Tween tb, created;
  Tween ta = FloatTo(a, 10.f, 1.f);
  ca.Watch(ta);
  ta.OnUpdate([&] {
    ++ca.update;
    if (ca.update == 2) {
      tb.Kill();  // later in this update's list
      created = FloatTo(c, 10.f, 1.f);
    }
    if (ca.update == 3) ta.Complete();  // from inside its own update
  });
  tb = FloatTo(b, 10.f, 0.2f);  // would complete in frame 2
  cb.Watch(tb);
  Tween td = FloatTo(d, 10.f, 0.5f);
  cd.Watch(td);
  td.OnComplete([&] {
    ++cd.complete;
    KillAll();
  });

  Frames(2);
  EXPECT_NEAR(b, 5.f, 1e-4f);
  EXPECT_EQ(cb.complete, 0);
  EXPECT_EQ(cb.kill, 1);
  EXPECT_EQ(c, 0.f);  // created during the update: moves from the next frame

  Frames(1);
  EXPECT_NEAR(c, 1.f, 1e-4f);
  EXPECT_EQ(a, 10.f);
  EXPECT_EQ(ca.update, 3);
  EXPECT_EQ(ca.step, 0);
  EXPECT_EQ(ca.complete, 1);
  EXPECT_EQ(ca.kill, 1);

  Frames(2);  // d completes in frame 5 and kills what is left, itself included
  EXPECT_EQ(cd.complete, 1);
  EXPECT_EQ(cd.kill, 1);
  EXPECT_FALSE(created.IsActive());
  Frames(3);
  EXPECT_NEAR(c, 2.f, 1e-4f);
  EXPECT_EQ(TotalPlaying(), 0);
}

TEST_F(TweenTest, ACallbackThatMovesItsOwnTweenWinsOverTheRestOfThatUpdate) {
  float v = 0;
  Calls calls;
  Tween t = FloatTo(v, 10.f, 1.f);
  calls.Watch(t);
  t.OnUpdate([&] {
    if (++calls.update == 10) t.Restart();  // in the frame that would have ended it
  });
  Frames(10);
  EXPECT_EQ(v, 0.f);
  EXPECT_EQ(calls.complete, 0);
  EXPECT_TRUE(t.IsPlaying());
  Frames(10);
  EXPECT_EQ(v, 10.f);
  EXPECT_EQ(calls.complete, 1);
}

TEST_F(TweenTest, ACallbackMayDropTheLastHandleThroughWhichItWasCalled) {
  float v = 0;
  auto holder = std::make_unique<Tween>(FloatTo(v, 1.f, 1.f));
  int completes = 0;
  holder->OnComplete([&] {
    ++completes;
    holder.reset();
  });
  holder->Complete();
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(v, 1.f);
}

TEST_F(TweenTest, AKilledTweenLetsGoOfItsCallbacksSoOneThatHoldsItsOwnHandleDoesNotLeak) {
  float v = 0;
  std::weak_ptr<engine::tween::detail::TweenCore> core;
  {
    Tween t = FloatTo(v, 1.f, 1.f).SetLoops(-1);
    t.OnStepComplete([t] { (void)t; });
    core = t.Core();
    Frames(2);
    t.Kill();
  }
  Frames(1);
  EXPECT_TRUE(core.expired());
}

}  // namespace
