// Lifecycle, execution order, activation, destruction and handles of the runtime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/random.h"

using namespace engine;

namespace {

// Builds small object trees, runs frames on a Runtime, and checks which hooks fire and in what
// order. Recording components append "label.Hook" strings to this one shared log, and tests
// compare it whole or by hook suffix. The fixture empties the log before a test, and many tests
// clear it again midway so that only the entries of the next step are compared. Further cases
// cover weak handles, lookup by interface, reparenting, fixed steps, pausing and the repeatability
// of Random.
std::vector<std::string> g_Log;

class Recorder : public Component {
 public:
  static inline std::string s_NextLabel = "R";  // AddComponent wakes at once, before a caller could set a label
  // Copied at construction, so later changes to the static leave existing recorders alone. A
  // recorder added without add() takes whatever label was set last.
  std::string label = s_NextLabel;

 protected:
  void Awake() override { g_Log.push_back(label + ".Awake"); }
  void OnEnable() override { g_Log.push_back(label + ".OnEnable"); }
  void Start() override { g_Log.push_back(label + ".Start"); }
  void Update() override { g_Log.push_back(label + ".Update"); }
  void LateUpdate() override { g_Log.push_back(label + ".LateUpdate"); }
  void OnDisable() override { g_Log.push_back(label + ".OnDisable"); }
  void OnDestroy() override { g_Log.push_back(label + ".OnDestroy"); }
  // The flag picks the suffix, so true logs "A.Pause" and false "A.Resume", and filtered can tell
  // the two apart.
  void OnApplicationPause(bool i_Pause) override { g_Log.push_back(label + (i_Pause ? ".Pause" : ".Resume")); }
};

class Early : public Recorder {
  // Lower numbers run first: -300 puts E ahead of recorders that declare no order, and the 100 of
  // Late puts L behind them.
  ENGINE_EXECUTION_ORDER(-300)
};
class Late : public Recorder {
  ENGINE_EXECUTION_ORDER(100)
};

// T has to take its label from Recorder, or the name set here goes unused. The hooks of an active
// object log during this call, so a test that wants them out of the way clears the log afterwards.
template <class T = Recorder>
T* add(GameObject* go, const std::string& label) {
  Recorder::s_NextLabel = label;
  return go->AddComponent<T>();
}

class LifecycleTest : public ::testing::Test {
 protected:
  // The log outlives each fixture while rt is made anew per test, so entries of an earlier test
  // have to be dropped here.
  void SetUp() override { g_Log.clear(); }
  Runtime rt;
};

// Keeps the entries that end in hook, in log order, and asks for at least one character before it.
// The leading dot matters: the last seven characters of "A.LateUpdate" are "eUpdate", so ".Update"
// does not pick it up.
std::vector<std::string> filtered(const std::string& hook) {
  std::vector<std::string> out;
  for (auto& s : g_Log)
    if (s.size() > hook.size() && s.compare(s.size() - hook.size(), hook.size(), hook) == 0) out.push_back(s);
  return out;
}

}  // namespace

TEST_F(LifecycleTest, HooksRunInOrderAndStartPrecedesFirstUpdate) {
  GameObject* go = GameObject::Create("a");
  add(go, "A");
  // Both hooks ran inside AddComponent, before any frame; Start waits for the first frame.
  EXPECT_EQ(g_Log, (std::vector<std::string>{"A.Awake", "A.OnEnable"}));
  rt.RunFrame(1 / 60.f);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"A.Awake", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}));
  g_Log.clear();
  rt.RunFrame(1 / 60.f);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"A.Update", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, ExecutionOrderDecidesStartupAndFrameOrderAcrossClasses) {
  // Created in the "wrong" order inside one inactive parent, then woken together as a scene load does.
  GameObject* root = GameObject::Create("root");
  // Has to come before the children get their components. Under an active root each would wake as
  // it is added, in the order L, D1, E, D2, and there would be no common wake-up to sort.
  root->SetActive(false);
  add<Late>(GameObject::Create("l", &root->transform()), "L");
  add(GameObject::Create("d1", &root->transform()), "D1");
  add<Early>(GameObject::Create("e", &root->transform()), "E");
  add(GameObject::Create("d2", &root->transform()), "D2");
  EXPECT_TRUE(g_Log.empty());
  root->SetActive(true);
  // D1 and D2 share the same order, so the tie is settled by which was created first.
  EXPECT_EQ(filtered(".Awake"), (std::vector<std::string>{"E.Awake", "D1.Awake", "D2.Awake", "L.Awake"}));
  rt.RunFrame(1 / 60.f);
  EXPECT_EQ(filtered(".Start"), (std::vector<std::string>{"E.Start", "D1.Start", "D2.Start", "L.Start"}));
  EXPECT_EQ(filtered(".Update"), (std::vector<std::string>{"E.Update", "D1.Update", "D2.Update", "L.Update"}));
}

TEST_F(LifecycleTest, ActivationCascadesThroughChildrenThatAreThemselvesActive) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c", &parent->transform());
  GameObject* off = GameObject::Create("off", &parent->transform());
  // Switched off before O is added, so O has not woken when the parent is toggled below.
  off->SetActive(false);
  add(child, "C");
  add(off, "O");
  rt.RunFrame(1 / 60.f);
  g_Log.clear();

  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  // Only C was enabled, so only C is told. The child's own flag stays true; what changed is the
  // state it gets from its parent.
  EXPECT_EQ(g_Log, (std::vector<std::string>{"C.OnDisable"}));
  rt.RunFrame(1 / 60.f);
  EXPECT_EQ(filtered(".Update").size(), 0u);

  g_Log.clear();
  parent->SetActive(true);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"C.OnEnable"}));  // "off" stays asleep: it never woke
  // With the parent active again, its own flag was the last thing holding O back, so the Awake put
  // off since AddComponent runs now, ahead of OnEnable.
  off->SetActive(true);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"C.OnEnable", "O.Awake", "O.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentWakesButIsNotEnabledOrUpdated) {
  GameObject* root = GameObject::Create("root");
  root->SetActive(false);
  Recorder* r = add(GameObject::Create("a", &root->transform()), "A");
  // Done while the object sleeps, so nothing is logged: there was no OnEnable yet for an OnDisable
  // to answer.
  r->SetEnabled(false);
  root->SetActive(true);
  rt.RunFrame(1 / 60.f);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"A.Awake"}));
  // Start was held back, not lost: it runs in the first frame in which the component is enabled,
  // still ahead of Update.
  r->SetEnabled(true);
  rt.RunFrame(1 / 60.f);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"A.Awake", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameAndRefsReadEmpty) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c", &parent->transform());
  Recorder* pc = add(parent, "P");
  add(child, "C");
  // A Ref can be asked after its object is gone, which the plain pointers cannot, so the checks
  // after the frame go through these two.
  Ref<GameObject> parentRef(parent);
  Ref<Recorder> childComp(child->GetComponent<Recorder>());
  rt.RunFrame(1 / 60.f);
  g_Log.clear();

  Destroy(parent);
  EXPECT_TRUE(parentRef);  // still there during the frame
  rt.RunFrame(1 / 60.f);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childComp);
  // Both objects still get their full frame. Teardown then goes through the tree in two passes,
  // parent before child: OnDisable for all of it, then OnDestroy.
  EXPECT_EQ(g_Log, (std::vector<std::string>{"P.Update", "C.Update", "P.LateUpdate", "C.LateUpdate", "P.OnDisable",
                                             "C.OnDisable", "P.OnDestroy", "C.OnDestroy"}));
  EXPECT_TRUE(rt.Objects().empty());
  (void)pc;
}

TEST_F(LifecycleTest, DestroyImmediateAndComponentDestroy) {
  GameObject* go = GameObject::Create("a");
  Recorder* a = add(go, "A");
  Recorder* b = add(go, "B");
  Ref<Recorder> refA(a);
  g_Log.clear();
  Destroy(a);
  // The lookup still finds A because Destroy only marks it; after the frame the same call falls
  // through to B, the next Recorder on the object.
  EXPECT_EQ(go->GetComponent<Recorder>(), a);
  rt.RunFrame(1 / 60.f);
  EXPECT_FALSE(refA);
  EXPECT_EQ(go->GetComponent<Recorder>(), b);
  g_Log.clear();
  DestroyImmediate(go);
  // Logged within the call, with no frame in between. A is absent because it went in the frame
  // before the log was cleared.
  EXPECT_EQ(g_Log, (std::vector<std::string>{"B.OnDisable", "B.OnDestroy"}));
  EXPECT_TRUE(rt.Objects().empty());
}

// Taken out of the start queue wherever it stands in it: before the frame, or while the queue is being worked
// through by another component's Start.
class Starter : public Recorder {
 public:
  // Refs instead of pointers, so that the check in Start skips a target that is already gone.
  std::vector<Ref<Component>> destroyInStart;

 protected:
  void Start() override {
    Recorder::Start();
    for (Ref<Component>& c : destroyInStart)
      if (c) DestroyImmediate(c.Get());
    // L wakes and is queued for Start while the queue is being worked through, then leaves it at
    // once. Only the component is destroyed; the object "late" stays.
    GameObject* late = GameObject::Create("late");
    DestroyImmediate(add(late, "L"));  // queued during the pass, gone before the next
  }
};

TEST_F(LifecycleTest, AComponentDestroyedBeforeItsStartNeverStartsAndTheRestDo) {
  GameObject* go = GameObject::Create("a");
  // Added first so that its Start runs while X and K are still waiting behind it.
  Starter* first = add<Starter>(go, "S");
  Recorder* gone = add(go, "G");
  Recorder* later = add(go, "X");
  add(go, "K");  // kept: nothing destroys it
  first->destroyInStart.emplace_back(later);
  // G leaves the queue before any frame, X leaves it from within S's Start. K, queued behind both,
  // shows that no entry is skipped when others are taken out.
  DestroyImmediate(gone);
  rt.RunFrame(1 / 60.f);
  // A second frame, so that a Start left over from the first, such as L's, would show up in the
  // log.
  rt.RunFrame(1 / 60.f);
  EXPECT_EQ(filtered(".Start"), (std::vector<std::string>{"S.Start", "K.Start"}));
  EXPECT_EQ(go->components().size(), 3u);  // the transform, S and K
}

// Interfaces beside Component sit at an offset inside the object; the cast is remembered per class, not per object.
struct Listener {
  virtual ~Listener() = default;
  virtual int Id() const = 0;
};
class Speaker : public Component, public Listener {
 public:
  int id = 0;
  int Id() const override { return id; }
};
class Quiet : public Component {};

TEST_F(LifecycleTest, GetComponentFindsAnInterfaceWhereverItSitsInTheObject) {
  // The first round makes the cast, later ones can use what was remembered for the class.
  // Different ids show that the result belongs to the object asked and not to an earlier one.
  for (int i = 1; i <= 3; ++i) {
    GameObject* go = GameObject::Create("s" + std::to_string(i));
    go->AddComponent<Quiet>();
    Speaker* s = go->AddComponent<Speaker>();
    s->id = i;
    Listener* l = go->GetComponent<Listener>();
    // static_cast shifts the pointer to the Listener part, so a lookup that returned the bare
    // Component address would fail here.
    ASSERT_EQ(l, static_cast<Listener*>(s));
    EXPECT_EQ(l->Id(), i);
    // Index 0 is the transform that every object has, which makes Quiet number 1.
    EXPECT_EQ(go->GetComponent<Quiet>(), go->components()[1].get());
    EXPECT_EQ(go->GetComponents<Listener>().size(), 1u);
  }
  EXPECT_EQ(FindObjectsOfType<Listener>().size(), 3u);
  EXPECT_EQ(GameObject::Create("none")->GetComponent<Listener>(), nullptr);
}

TEST_F(LifecycleTest, ComponentNeverWokenGetsNoOnDestroy) {
  GameObject* go = GameObject::Create("a");
  go->SetActive(false);
  add(go, "A");
  // OnDisable and OnDestroy answer to an earlier wake-up; A was added to an inactive object and
  // had none.
  DestroyImmediate(go);
  EXPECT_TRUE(g_Log.empty());
}

TEST_F(LifecycleTest, ReparentingKeepsTheWorldPose) {
  GameObject* a = GameObject::Create("a");
  a->transform().SetLocalPosition({10, 0, 0});
  a->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
  a->transform().SetLocalScale({2, 2, 2});
  GameObject* b = GameObject::Create("b");
  b->transform().SetPosition({11, 1, 0});
  // The world offset from a is (1, 1, 0). It is turned back by a's 90 degrees and divided by its
  // scale of 2, so local y becomes 0.5, and the local scale is halved to keep lossyScale at 1.
  b->transform().SetParent(&a->transform());
  Vector3 p = b->transform().position();
  EXPECT_NEAR(p.x, 11, 1e-4);
  EXPECT_NEAR(p.y, 1, 1e-4);
  EXPECT_NEAR(p.z, 0, 1e-4);
  EXPECT_NEAR(b->transform().lossyScale().x, 1, 1e-5);
  EXPECT_NEAR(b->transform().localPosition().y, 0.5f, 1e-5);  // local is in the parent's scaled frame
  b->transform().SetParent(nullptr, false);
  EXPECT_NEAR(b->transform().position().y, 0.5f, 1e-5);       // without worldPositionStays the local pose is kept
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentDeactivates) {
  GameObject* off = GameObject::Create("off");
  off->SetActive(false);
  GameObject* go = GameObject::Create("go");
  add(go, "G");
  g_Log.clear();
  // The new parent's state takes effect inside SetParent, so G is disabled without a frame having
  // to run.
  go->transform().SetParent(&off->transform());
  EXPECT_FALSE(go->activeInHierarchy());
  EXPECT_EQ(g_Log, (std::vector<std::string>{"G.OnDisable"}));
}

TEST_F(LifecycleTest, FindObjectsSeeOnlyActiveUnlessAskedAndGetComponentInChildren) {
  GameObject* root = GameObject::Create("root");
  GameObject* off = GameObject::Create("off", &root->transform());
  add(off, "X");
  off->SetActive(false);
  EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
  EXPECT_EQ(FindObjectsOfType<Recorder>(true).size(), 1u);
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_NE(root->GetComponentInChildren<Recorder>(true), nullptr);
  // The search upwards begins at the object itself, even an inactive one, so it returns off's own
  // transform and not root's.
  EXPECT_EQ(off->GetComponentInParent<Transform>(), &off->transform());
}

TEST_F(LifecycleTest, FixedStepsFollowGameTimeAndTheFrameCap) {
  int steps = 0;
  struct Stepper : Component {
    int* n = nullptr;
    void FixedUpdate() override { ++*n; }
  };
  // The counter has to be set before a frame runs, since FixedUpdate writes through the pointer.
  GameObject::Create("s")->AddComponent<Stepper>()->n = &steps;
  rt.RunFrame(0);  // Start
  rt.RunFrames(60);  // one second at 1/60: 50 steps of 0.02
  EXPECT_EQ(steps, 50);
  rt.RunFrame(5.f);  // a stall counts as 1/3 s at most
  // 1/3 s holds 16 whole steps of 0.02 (16.67), so the count goes from 50 to 66; the full 5 s
  // would have added 250.
  EXPECT_EQ(steps, 66);
  Time::SetTimeScale(0);
  rt.RunFrames(10);
  EXPECT_EQ(steps, 66);
  // Only the ten frames at scale 0 part the clocks. The stall adds no gap, so its cap holds for
  // unscaled time too.
  EXPECT_NEAR(Time::unscaledTime() - Time::time(), 10 / 60.0, 1e-6);
}

TEST(RandomTest, SameSeedSameSequenceAndRangesIncludeTheirEnds) {
  Random::InitState(42);
  std::vector<float> a;
  for (int i = 0; i < 5; ++i) a.push_back(Random::value());
  Random::InitState(42);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::value(), a[size_t(i)]);
  bool sawMin = false, sawMax = false;
  for (int i = 0; i < 2000; ++i) {
    // The integer overload leaves out its upper bound, so 2 is the highest draw, while the float
    // overload below may return its upper end.
    int v = Random::Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    sawMin |= v == 0;
    sawMax |= v == 2;
    float f = Random::Range(1.f, 2.f);
    ASSERT_GE(f, 1.f);
    ASSERT_LE(f, 2.f);
  }
  EXPECT_TRUE(sawMin && sawMax);
  // An empty integer range gives its lower bound back.
  EXPECT_EQ(Random::Range(5, 5), 5);
}

TEST_F(LifecycleTest, PauseAndResumeReachActiveEnabledComponentsOncePerChange) {
  Recorder* a = add(GameObject::Create("a"), "A");
  GameObject* off = GameObject::Create("off");
  add(off, "Off");
  off->SetActive(false);
  Recorder* disabled = add(GameObject::Create("d"), "D");
  disabled->SetEnabled(false);
  g_Log.clear();
  rt.SetApplicationPaused(true);
  rt.SetApplicationPaused(true);  // a minimise after a switch to the background is one pause
  a->gameObject().SetActive(false);
  rt.SetApplicationPaused(false);
  // One entry despite two calls: Off is inactive and D is disabled, so neither hears of the pause.
  EXPECT_EQ(filtered("Pause"), (std::vector<std::string>{"A.Pause"}));
  EXPECT_TRUE(filtered("Resume").empty()) << "an object switched off meanwhile hears nothing";
  EXPECT_FALSE(rt.IsApplicationPaused());
}
