// Class-wide events and routines on the frame loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/game_object.h"

using namespace engine;

namespace {

// Shared by the tests in this file and outliving each test's runtime, so the EventTest fixture
// empties it before each test.
Event<int> g_OnNumber;
std::vector<std::string> g_Calls;

// Can change the subscriber list from inside its own handler, which is how the tests alter the
// list in the middle of a raise. The flags do nothing while other is null.
struct Listener : Component {
  std::string label;
  Listener* other = nullptr;
  bool addOtherDuringRaise = false;
  bool removeOtherDuringRaise = false;
  void onNumber(int n) {
    // Logged before the list is changed, so the entry shows the call itself: label "a" with number
    // 1 gives "a1".
    g_Calls.push_back(label + std::to_string(n));
    if (addOtherDuringRaise && other) g_OnNumber.Add(other, &Listener::onNumber);
    if (removeOtherDuringRaise && other) g_OnNumber.Remove(other, &Listener::onNumber);
  }
};

// Listens the way components do: subscribed while enabled, to the class-wide event and to another object's event.
struct ScopedListener : Component {
  std::string label;
  // Still null when AddComponent first enables the component, so the test sets it and then
  // switches the object off and on to get the second subscription.
  Event<int>* own = nullptr;  // an event of another object, when set
  Subscriptions subscriptions;
  void OnEnable() override {
    subscriptions.Add(g_OnNumber, this, &ScopedListener::onNumber);
    // The added quote mark tells the two sources apart in the log: "s1" came from the class-wide
    // event and "s'2" from the other object's.
    if (own) subscriptions.Add(*own, [this](int n) { g_Calls.push_back(label + "'" + std::to_string(n)); });
  }
  // Undoes whatever OnEnable added. Without it each reactivation would add the handlers again and
  // a raise would be heard twice.
  void OnDisable() override { subscriptions.Clear(); }
  void onNumber(int n) { g_Calls.push_back(label + std::to_string(n)); }
};

class EventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Calls.clear();
    // Drops handlers left by an earlier test, whose components went away with that test's runtime.
    g_OnNumber.Clear();
  }
  Listener* make(const std::string& label) {
    auto* l = GameObject::Create(label)->AddComponent<Listener>();
    l->label = label;
    return l;
  }
  Runtime rt;
};

}  // namespace

TEST_F(EventTest, RaiseWithNoSubscriberIsSafeAndHandlersRunInSubscriptionOrder) {
  g_OnNumber.Raise(0);
  Listener* a = make("a");
  Listener* b = make("b");
  // b subscribes first although a was created first, so "b1" before "a1" can come only from the
  // order of subscription.
  g_OnNumber.Add(b, &Listener::onNumber);
  g_OnNumber.Add(a, &Listener::onNumber);
  g_OnNumber.Raise(1);
  g_OnNumber.Remove(b, &Listener::onNumber);
  g_OnNumber.Raise(2);
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"b1", "a1", "a2"}));
}

TEST_F(EventTest, ARaiseWorksOnTheListAsItWasWhenItBegan) {
  Listener* a = make("a");
  Listener* b = make("b");
  Listener* c = make("c");
  a->other = c;
  a->addOtherDuringRaise = true;  // c joins during the raise: not called by it
  g_OnNumber.Add(a, &Listener::onNumber);
  g_OnNumber.Raise(1);
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"a1"}));

  g_Calls.clear();
  // Turned off before other changes to b; otherwise the next raise would add b a second time while
  // also removing it.
  a->addOtherDuringRaise = false;
  a->other = b;
  a->removeOtherDuringRaise = true;  // b leaves during the raise: still called by it
  // The list is now a, c, b, with c left over from the first raise. In raise 2, a removes b before
  // b's turn comes, yet "b2" is still logged; raise 3 reaches a and c alone.
  g_OnNumber.Add(b, &Listener::onNumber);
  g_OnNumber.Raise(2);
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"a2", "c2", "b2"}));
  g_Calls.clear();
  g_OnNumber.Raise(3);
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"a3", "c3"}));
}

TEST_F(EventTest, ScopedSubscriptionsHearOnlyWhileEnabledAndRemoveOnlyTheirOwnHandlers) {
  Listener* plain = make("p");
  g_OnNumber.Add(plain, &Listener::onNumber);
  auto holder = std::make_unique<Event<int>>();
  GameObject* go = GameObject::Create("s");
  auto* scoped = go->AddComponent<ScopedListener>();
  scoped->label = "s";
  scoped->own = holder.get();
  go->SetActive(false);
  go->SetActive(true);  // subscribes again, to both events
  g_OnNumber.Raise(1);
  holder->Raise(2);
  go->SetActive(false);
  g_OnNumber.Raise(3);
  holder->Raise(4);
  go->SetActive(true);
  // The scoped listener has subscribed anew and so moved behind the plain one, which stayed
  // throughout: "p5" comes before "s5".
  g_OnNumber.Raise(5);
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"p1", "s1", "s'2", "p3", "p5", "s5"}))
      << "heard once while enabled, nothing while disabled; the other component's handler stays";

  // The other object's event goes first: the component's later Clear must not touch it.
  holder.reset();
  go->SetActive(false);
  EXPECT_TRUE(scoped->subscriptions.Empty());
  // The one handler left belongs to the plain listener.
  EXPECT_EQ(g_OnNumber.Count(), 1u);
}

TEST_F(EventTest, HandlerOfADestroyedOwnerIsSkipped) {
  Listener* a = make("a");
  g_OnNumber.Add(a, &Listener::onNumber);
  // Nothing removes the handler from the event first, so the raise itself has to notice that the
  // owner is gone.
  DestroyImmediate(&a->gameObject());
  g_OnNumber.Raise(1);
  EXPECT_TRUE(g_Calls.empty());
}

namespace {

std::vector<std::string> g_Steps;

struct Runner : Component {
  // Passes through the kinds of wait one after another and logs after each, so the last step in
  // g_Steps tells which wait it is sitting in.
  Routine waits() {
    g_Steps.push_back("begin");
    co_await NextFrame();
    // The frame number is logged to pin down the exact frame in which the wait ended.
    g_Steps.push_back("next:" + std::to_string(Time::frameCount()));
    co_await WaitForSeconds(0.5f);
    g_Steps.push_back("seconds");
    co_await WaitForSecondsRealtime(0.1f);
    g_Steps.push_back("realtime");
    co_await WaitUntil([this] { return flag; });
    g_Steps.push_back("until");
    // The parent stays suspended until the child has finished, then goes on within the same frame.
    co_await child();
    g_Steps.push_back("after-child");
    co_await WaitForEndOfFrame();
    g_Steps.push_back("end-of-frame");
    co_await WaitForFixedUpdate();
    g_Steps.push_back("fixed");
  }
  Routine child() {
    g_Steps.push_back("child");
    co_await NextFrame();
    g_Steps.push_back("child-done");
  }
  Routine forever() {
    for (;;) {
      // Counted before the wait, so starting the routine already gives one tick and each later
      // frame adds another.
      ++ticks;
      co_await NextFrame();
    }
  }
  Routine stopsItself() {
    g_Steps.push_back("self");
    // Marks the routine as stopped while it is still running. The body carries on to the next wait
    // and must not be resumed from there.
    StopAllCoroutines();
    co_await NextFrame();
    g_Steps.push_back("never");
  }
  bool flag = false;
  int ticks = 0;
  void LateUpdate() override {
    // Leaves a mark between "after-child" and "end-of-frame", which proves that the end of the
    // frame comes after LateUpdate.
    if (!g_Steps.empty() && g_Steps.back() == "after-child") g_Steps.push_back("late");
  }
};

// Destroys itself, or its whole object, from inside its own routine.
class SelfDestroyer : public Component {
 public:
  bool wholeObject = false;
  Routine destroyThenWait() {
    g_Steps.push_back("destroy");
    // The flag is read before anything is destroyed. After either call the component is gone, so
    // the rest of the body must not touch a member.
    if (wholeObject) {
      DestroyImmediate(&gameObject());
    } else {
      DestroyImmediate(this);
    }
    co_await NextFrame();
    g_Steps.push_back("never");
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override { g_Steps.clear(); }
  Runtime rt;
};

}  // namespace

TEST_F(RoutineTest, EveryAwaitableResumesWhenItShould) {
  Runner* r = GameObject::Create("r")->AddComponent<Runner>();
  // One frame runs before the routine starts, so its first wait ends in frame 2.
  rt.RunFrame(1 / 60.f);  // frame 1
  r->StartCoroutine(r->waits());
  EXPECT_EQ(g_Steps, (std::vector<std::string>{"begin"}));  // runs up to its first wait at once
  rt.RunFrame(1 / 60.f);
  EXPECT_EQ(g_Steps.back(), "next:2");

  Time::SetTimeScale(0.5f);  // 0.5 s of game time takes 1 s of frames
  // At half speed a frame of 1/60 s adds 1/120 s of game time, so 0.5 s needs 60 frames. 59 fall
  // just short, and the two after them leave one frame to spare for rounding.
  rt.RunFrames(59);
  EXPECT_EQ(g_Steps.back(), "next:2");
  rt.RunFrames(2);
  EXPECT_EQ(g_Steps.back(), "seconds");

  Time::SetTimeScale(0);  // real time goes on
  // 0.1 s of real time is 6 frames of 1/60 s; the seventh allows for rounding.
  rt.RunFrames(7);
  EXPECT_EQ(g_Steps.back(), "realtime");
  Time::SetTimeScale(1);
  // With the flag still false, these frames must not move the routine on.
  rt.RunFrames(3);
  EXPECT_EQ(g_Steps.back(), "realtime");
  r->flag = true;
  // The condition passes and the child starts in this same frame, so "until" is already followed
  // by "child".
  rt.RunFrame(1 / 60.f);
  EXPECT_EQ(g_Steps.back(), "child");
  rt.RunFrame(1 / 60.f);
  // the child finished, the parent went on and waited for the end of this same frame (after LateUpdate)
  EXPECT_EQ((std::vector<std::string>(g_Steps.end() - 4, g_Steps.end())),
            (std::vector<std::string>{"child-done", "after-child", "late", "end-of-frame"}));
  rt.RunFrames(2);
  EXPECT_EQ(g_Steps.back(), "fixed");
}

TEST_F(RoutineTest, DeactivationAndHandlesStopRoutines) {
  GameObject* go = GameObject::Create("r");
  Runner* r = go->AddComponent<Runner>();
  RoutineHandle h = r->StartCoroutine(r->forever());
  EXPECT_TRUE(h.IsRunning());
  rt.RunFrames(3);
  // One tick at the start and one for each of the three frames.
  EXPECT_EQ(r->ticks, 4);
  go->SetActive(false);
  EXPECT_FALSE(h.IsRunning());
  go->SetActive(true);
  rt.RunFrames(3);
  EXPECT_EQ(r->ticks, 4);  // not resumed by reactivation

  RoutineHandle h2 = r->StartCoroutine(r->forever());
  r->StopCoroutine(h2);
  rt.RunFrames(2);
  // The second routine ticked once when it was started, 4 + 1 = 5, and was stopped before a frame
  // could resume it.
  EXPECT_EQ(r->ticks, 5);
  // An id of 0 means the start was refused, so this confirms that a routine is really running when
  // its owner is destroyed below.
  EXPECT_FALSE(r->StartCoroutine(r->forever()).id == 0);
  DestroyImmediate(go);  // destroying the owner ends its routines without touching it again
  rt.RunFrames(2);
}

TEST_F(RoutineTest, ARoutineCanStopItselfAndACannotStartOnAnInactiveObject) {
  GameObject* go = GameObject::Create("r");
  Runner* r = go->AddComponent<Runner>();
  r->StartCoroutine(r->stopsItself());
  rt.RunFrames(3);
  EXPECT_EQ(g_Steps, (std::vector<std::string>{"self"}));
  go->SetActive(false);
  // Logging is a global switch, so it is off just for the refused start and must be turned on
  // again for the tests that follow.
  Debug::SetLogEnabled(false);
  EXPECT_EQ(r->StartCoroutine(r->forever()).id, 0u);
  Debug::SetLogEnabled(true);
}

TEST_F(RoutineTest, ARoutineThatDestroysItsOwnerEndsWithoutTouchingItAgain) {
  for (bool wholeObject : {false, true}) {
    SCOPED_TRACE(wholeObject ? "its object" : "its component");
    g_Steps.clear();
    GameObject* go = GameObject::Create("r");
    SelfDestroyer* d = go->AddComponent<SelfDestroyer>();
    d->wholeObject = wholeObject;
    RoutineHandle h = d->StartCoroutine(d->destroyThenWait());
    // The component no longer exists here, so the handle has to answer without going through it.
    EXPECT_FALSE(h.IsRunning());
    rt.RunFrames(3);
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"destroy"}));
    // Destroying the component alone leaves its object behind for this cleanup. In the other round
    // the object is already gone and go must not be used.
    if (!wholeObject) DestroyImmediate(go);
  }
}
