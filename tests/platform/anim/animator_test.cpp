// The animator: parameters and transitions, events once per pass however long the frames, the characters' jump to
// the ball and the giant's blow on the shipped controllers, and controllers whose data is broken.
#include <filesystem>
#include <fstream>
#include <functional>

#include "anim_test_support.h"
#include "platform/engine/assets.h"

using namespace anim_test;

namespace {

TEST_F(AnimTest, ParametersDriveTransitionsAndATriggerWaitsForATransitionThatTestsIt) {
  GameObject* door = GameObject::Create("Door");
  Animator& a = *door->AddComponent<Animator>();
  a.SetControllerPath(TestData("Doors.json"));
  auto state = [&] { return std::string(a.GetCurrentStateInfo().name); };
  const float dt = 0.1f;
  EXPECT_EQ(state(), "Closed");
  EXPECT_TRUE(a.HasParameter("Open"));
  EXPECT_FALSE(a.HasParameter("Nope"));
  a.SetBool("Nope", true);  // ignored
  EXPECT_FALSE(a.GetBool("Nope"));

  a.SetBool("Open", true);
  Frames(1, dt);
  EXPECT_EQ(state(), "Opening");
  Frames(3, dt);
  EXPECT_NEAR(a.GetCurrentStateInfo().normalizedTime, 0.8f, 1e-4f);
  Frames(1, dt);  // the clip ends: its exit time takes it on
  EXPECT_EQ(state(), "Open");

  a.SetTrigger("Knock");  // nothing in Open tests it: it stays set
  Frames(3, dt);
  EXPECT_EQ(state(), "Open");
  EXPECT_TRUE(a.GetBool("Knock"));

  a.SetBool("Open", false);
  Frames(1, dt);
  EXPECT_EQ(state(), "Closing");
  Frames(5, dt);  // back in Closed, the waiting knock is taken at once and cleared
  EXPECT_EQ(state(), "Rattle");
  EXPECT_FALSE(a.GetBool("Knock"));
  Frames(3, dt);
  EXPECT_EQ(state(), "Closed");

  a.SetTrigger("Knock");
  a.ResetTrigger("Knock");
  Frames(2, dt);
  EXPECT_EQ(state(), "Closed");

  a.SetBool("Open", true);
  Frames(2, dt);
  a.SetBool("Open", false);
  a.SetTrigger("Slam");  // from any state
  Frames(1, dt);
  EXPECT_EQ(state(), "Closed");
  EXPECT_FALSE(a.GetBool("Slam"));
  a.SetBool("Open", true);

  // A frame that runs past an exit time plays its rest in the next state.
  Frames(1, 0.3f);
  EXPECT_EQ(state(), "Opening");
  Frames(1, 0.3f);  // 0.6 s of a 0.5 s clip
  EXPECT_EQ(state(), "Open");
  EXPECT_NEAR(a.GetCurrentStateInfo().normalizedTime, 0.1f, 1e-4f);

  a.Play("Open", 0.5f);
  EXPECT_EQ(state(), "Open");
  EXPECT_FLOAT_EQ(a.GetCurrentStateInfo().normalizedTime, 0.5f);
  a.Play("Nowhere");
  EXPECT_EQ(state(), "Open");
}

TEST_F(AnimTest, EachEventFiresOncePerPassWhateverTheFramesSpan) {
  struct Case {
    const char* name;
    float speed, dt;
    int frames;
    bool go;  // switch to the clip that plays once
    std::string expected;
  };
  const Case cases[] = {
      {"60 frames a second", 1, 1.f / 60, 150, false, "a b c d a b c d a b"},
      {"a third of a second per frame", 1, 1.f / 3, 8, false, "a b c d a b c d a b"},
      {"frames ending exactly on event times", 1, 0.25f, 5, false, "a b c d a b"},
      {"several passes in one frame", 6.5f, 1.f / 3, 3, false, "a b c d a b c d a b c d a b c d a b c d a b c d a b"},
      {"a clip that does not loop", 1, 1.f / 3, 12, true, "x y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* go = GameObject::Create("Ticker");
    Animator& a = *go->AddComponent<Animator>();
    a.SetControllerPath(TestData("Ticker.json"));
    a.SetSpeed(c.speed);
    EventLog* log = go->AddComponent<EventLog>();
    if (c.go) a.SetTrigger("Go");
    Frames(c.frames, c.dt);
    EXPECT_EQ(log->Names(), c.expected);
    DestroyImmediate(go);
  }

  // A receiver that switches the object off stops the frame's other events; switched on again, the clip goes on
  // from there without repeating any.
  GameObject* go = GameObject::Create("Ticker");
  go->AddComponent<Animator>()->SetControllerPath(TestData("Ticker.json"));
  EventLog* log = go->AddComponent<EventLog>();
  log->switchOffOn = "b";
  Frames(1, 1.f / 3);  // to 0.333 s: a and b are due, c not yet
  EXPECT_EQ(log->Names(), "a b");
  EXPECT_FALSE(go->activeSelf());
  Frames(2, 1.f / 3);
  go->SetActive(true);
  log->switchOffOn.clear();
  Frames(2, 1.f / 3);  // 0.25 s on to 0.917
  EXPECT_EQ(log->Names(), "a b c");
}

TEST_F(AnimTest, JumpToBallRaisesTheJumpThenTheHandOverToEveryReceiverOnTheObject) {
  for (float dt : {1.f / 60, 1.f / 3}) {
    SCOPED_TRACE(dt);
    GameObject* character = MakeHumanoid("anim/Character.json");
    Animator& a = AnimatorOf(character);
    EventLog* first = character->AddComponent<EventLog>();
    EventLog* second = character->AddComponent<EventLog>();
    EventLog* disabled = character->AddComponent<EventLog>();
    disabled->SetEnabled(false);
    EventLog* child = character->transform().Find("Body")->gameObject().AddComponent<EventLog>();
    second->switchOffOn = "ToBallCompleted";  // as the character does when its ball takes over

    a.SetBool("Walk", true);
    Frames(int(0.5f / dt), dt);
    EXPECT_TRUE(a.GetCurrentStateInfo().IsName("Walk"));
    a.SetTrigger("JumpToBall");
    double start = Time::time();
    Frames(int(2.f / dt), dt);

    EXPECT_EQ(first->Names(), "AnimationToBallJump ToBallCompleted");
    EXPECT_EQ(second->Names(), first->Names());
    EXPECT_TRUE(disabled->entries.empty());
    EXPECT_TRUE(child->entries.empty());
    EXPECT_FALSE(character->activeSelf());
    EXPECT_TRUE(a.GetCurrentStateInfo().IsName("JumpToBall"));
    if (dt < 0.1f) {  // at the clip's times, to the frame
      EXPECT_NEAR(first->entries[0].at - start, 0.27, dt);
      EXPECT_NEAR(first->entries[1].at - start, 0.85, dt);
    }
    EXPECT_FALSE(a.GetBool("JumpToBall"));  // taken
  }
}

TEST_F(AnimTest, TheGiantsBlowLandsTheHammerThenFinishesAndGoesBackToItsWalk) {
  GameObject* giant = MakeHumanoid("anim/Giant.json", "Giant");
  Animator& a = AnimatorOf(giant);
  EventLog* log = giant->AddComponent<EventLog>();
  a.SetBool("Walk", true);
  Frames(30);
  a.SetBool("Walk", false);  // the attack stops the walk and pulls the trigger
  a.SetTrigger("Attack");
  double start = Time::time();
  Frames(1);
  EXPECT_TRUE(a.GetCurrentStateInfo().IsName("Attack"));
  a.SetBool("Walk", true);  // the next state wants to walk on
  Frames(120);
  ASSERT_EQ(log->Names(), "AttackHammer AttackFinished");
  EXPECT_NEAR(log->entries[0].at - start, 0.99, 1.f / 60);
  EXPECT_NEAR(log->entries[1].at - start, 1.6, 1.f / 60);
  EXPECT_TRUE(a.GetCurrentStateInfo().IsName("Walk"));

  a.SetTrigger("JumpToBall");
  Frames(10);
  a.SetTrigger("Attack");  // a giant in mid-jump does not swing
  Frames(30);
  EXPECT_TRUE(a.GetCurrentStateInfo().IsName("JumpToBall"));
  EXPECT_EQ(log->Names(), "AttackHammer AttackFinished AnimationToBallJump");
}

TEST_F(AnimTest, ABrokenControllerIsALoadErrorNamingTheField) {
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> breakIt;
    const char* field;
  };
  const Case cases[] = {
      {"transition to nowhere", [](auto& j) { j["m_States"][0]["m_Transitions"][0]["m_To"] = "Nowhere"; },
       "m_States[0].m_Transitions[0].m_To"},
      {"condition on an unknown parameter",
       [](auto& j) { j["m_States"][0]["m_Transitions"][0]["m_Conditions"][0]["m_Parameter"] = "Run"; },
       "m_States[0].m_Transitions[0].m_Conditions[0].m_Parameter"},
      {"unknown default state", [](auto& j) { j["m_DefaultState"] = "Sleep"; }, "m_DefaultState"},
      {"event after the clip's end", [](auto& j) { j["m_States"][3]["m_Clip"]["m_Events"][1]["m_Time"] = 0.95; },
       "m_States[3].m_Clip.m_Events[1].m_Time"},
      {"clip of no length", [](auto& j) { j["m_States"][1]["m_Clip"]["m_Length"] = 0; }, "m_States[1].m_Clip.m_Length"},
      {"state declared twice", [](auto& j) { j["m_States"][1]["m_Name"] = "Idle"; }, "m_States[1].m_Name"},
      {"transition that always holds", [](auto& j) { j["m_AnyStateTransitions"][0].erase("m_Conditions"); },
       "m_AnyStateTransitions[0]"},
      {"unknown motion", [](auto& j) { j["m_States"][0]["m_Clip"]["m_Motion"] = "Dance"; }, "m_Motion"},
  };
  std::ifstream in(std::string(CROWDSUMO_ASSETS_DIR) + "/anim/Character.json");
  const nlohmann::json good = nlohmann::json::parse(in);
  std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "anim_controllers";
  std::filesystem::create_directories(dir);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json j = good;
    c.breakIt(j);
    std::string path = (dir / ("broken" + std::to_string(n++) + ".json")).string();
    std::ofstream(path) << j.dump();
    try {
      Assets::LoadAsset(path);
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
      EXPECT_NE(e.field().find(c.field), std::string::npos) << e.what();
      EXPECT_EQ(e.file(), path);
    }
  }
  // The same data unbroken loads, from a file of its own.
  std::string path = (dir / "good.json").string();
  std::ofstream(path) << good.dump();
  EXPECT_NE(dynamic_cast<AnimatorController*>(Assets::LoadAsset(path)), nullptr);
}

}  // namespace
