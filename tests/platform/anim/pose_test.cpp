// Procedural poses on the limbs: a walk cycle, the cross-fade when the walk stops, the body taken by a ragdoll, and a
// rebind after the body is replaced.
#include <cmath>

#include "anim_test_support.h"

using namespace anim_test;

namespace {

// The swing of a hanging limb about its joint's x axis, in degrees (negative: forward).
float Swing(const Transform& limb) {
  Vector3 down = limb.localRotation() * Vector3::down();
  return std::atan2(-down.z, -down.y) * Mathf::Rad2Deg;
}

TEST_F(AnimTest, AWalkCycleSwingsTheLegsAgainstEachOtherAndRepeatsEveryCycle) {
  GameObject* character = MakeHumanoid("anim/Character.json");
  Animator& a = AnimatorOf(character);
  Transform& left = Limb(character, "LegLeft");
  Transform& right = Limb(character, "LegRight");
  Transform& arm = Limb(character, "Body/ArmLeft");
  Frames(30);
  EXPECT_LT(std::fabs(Swing(left)), 1.f);  // standing: the legs hang still
  a.SetBool("Walk", true);
  Frames(60);  // well past the cross-fade

  // The clip is 0.7 s: 42 frames. Sample one cycle, then the next.
  std::vector<float> cycle;
  for (int i = 0; i < 84; ++i) {
    Frames(1);
    float l = Swing(left), r = Swing(right);
    EXPECT_NEAR(l, -r, 0.01f) << "frame " << i;         // mirrored
    EXPECT_LE(l * Swing(arm), 0.01f) << "frame " << i;  // the arm swings against its leg
    if (i < 42)
      cycle.push_back(l);
    else
      EXPECT_NEAR(l, cycle[size_t(i - 42)], 0.01f) << "frame " << i;  // the same every cycle
  }
  auto [lo, hi] = std::minmax_element(cycle.begin(), cycle.end());
  EXPECT_NEAR(*hi, 30.f, 1.f);  // the stride's full swing, both ways
  EXPECT_NEAR(*lo, -30.f, 1.f);
}

// The body bobs as it walks, and the head rides on it whether or not the rig makes it the body's child.
TEST_F(AnimTest, TheHeadRidesOnTheBodysBobInEitherRig) {
  GameObject* nested = MakeHumanoid("anim/Character.json", "Nested");
  GameObject* flat = MakeHumanoid("anim/Character.json", "Flat", true);
  for (GameObject* c : {nested, flat}) AnimatorOf(c).SetBool("Walk", true);
  Frames(60);
  float lowest = 10, highest = -10;
  for (int i = 0; i < 42; ++i) {
    Frames(1);
    float bob = Limb(nested, "Body").localPosition().y - 1.0f;
    lowest = std::min(lowest, bob), highest = std::max(highest, bob);
    EXPECT_NEAR(Limb(nested, "Body/Head").position().y, Limb(flat, "Head").position().y, 1e-4f) << "frame " << i;
    EXPECT_NEAR(Limb(flat, "Head").localPosition().y - 1.6f, bob, 1e-4f) << "frame " << i;
  }
  EXPECT_NEAR(highest - lowest, 0.06f, 0.005f);
}

// Every motion moves smoothly through its clip, a looping one joins its end to its start, and each one ends where
// the next may take over: Swing back at rest, Jump curled up.
TEST(PoseTest, MotionsAreSmoothAndLoopsAreSeamless) {
  struct Case {
    eMotion motion;
    bool loops;
    float maxStep;  // degrees per 1 % of the clip
  };
  const Case cases[] = {{eMotion::Idle, true, 1.f},
                        {eMotion::Walk, true, 3.f},
                        {eMotion::Fall, true, 3.f},
                        {eMotion::Jump, false, 12.f},
                        {eMotion::Swing, false, 25.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.motion));
    Pose prev = EvaluateMotion(c.motion, 0.f);
    float travelled = 0;
    for (int i = 1; i <= 100; ++i) {
      Pose p = EvaluateMotion(c.motion, i / 100.f);
      for (size_t l = 0; l < k_LimbCount; ++l) {
        float step = (p.limbs[l].euler - prev.limbs[l].euler).magnitude();
        EXPECT_LE(step, c.maxStep) << "limb " << l << " at " << i << " %";
        EXPECT_LE((p.limbs[l].offset - prev.limbs[l].offset).magnitude(), 0.05f);
        travelled += step;
      }
      prev = p;
    }
    EXPECT_GT(travelled, 10.f);  // it does move
    Pose start = EvaluateMotion(c.motion, 0.f), end = EvaluateMotion(c.motion, 1.f);
    for (size_t l = 0; l < k_LimbCount; ++l) {
      if (c.loops) {
        EXPECT_NEAR((end.limbs[l].euler - start.limbs[l].euler).magnitude(), 0.f, 1e-3f) << "limb " << l;
        EXPECT_NEAR((end.limbs[l].offset - start.limbs[l].offset).magnitude(), 0.f, 1e-5f) << "limb " << l;
      }
    }
  }
  EXPECT_NEAR(EvaluateMotion(eMotion::Swing, 1.f)[eLimb::ArmRight].euler.magnitude(), 0.f, 1e-3f);
  EXPECT_NEAR(EvaluateMotion(eMotion::Jump, 1.f)[eLimb::Body].euler.x, 90.f, 1e-3f);
}

TEST_F(AnimTest, StoppingCrossFadesTheLegsToRestInsteadOfSnapping) {
  GameObject* character = MakeHumanoid("anim/Character.json");
  Animator& a = AnimatorOf(character);
  Transform& leg = Limb(character, "LegLeft");
  a.SetBool("Walk", true);
  Frames(60 + 10);  // into a cycle, a quarter of it from its start: the legs near their widest
  ASSERT_GT(std::fabs(Swing(leg)), 20.f);
  a.SetBool("Walk", false);
  float last = Swing(leg);
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    float now = Swing(leg);
    EXPECT_LT(std::fabs(now - last), 8.f) << "frame " << i;  // a snap would move it 20 degrees and more at once
    last = now;
  }
  EXPECT_TRUE(a.GetCurrentStateInfo().IsName("Idle"));
  EXPECT_FALSE(a.IsInTransition());
  EXPECT_LT(std::fabs(Swing(leg)), 1.f);
}

TEST_F(AnimTest, ARagdollTakesTheLimbsWhenThePoseIsDisabledAndARebindPosesANewBody) {
  GameObject* character = MakeHumanoid("anim/Character.json");
  Animator& a = AnimatorOf(character);
  HumanoidPose& pose = *character->GetComponent<HumanoidPose>();
  a.SetBool("Walk", true);
  Frames(20);
  pose.SetEnabled(false);  // the ragdoll has it now
  Transform& leg = Limb(character, "LegLeft");
  leg.SetLocalEulerAngles({70, 0, 0});
  Frames(20);
  EXPECT_NEAR(Swing(leg), 70.f, 0.01f);

  // A new body: the old limbs go back to rest, the new ones are found by name and posed from their own rest.
  pose.SetEnabled(true);
  Frames(1);
  GameObject* skin = GameObject::Create("Skin", &character->transform());
  GameObject* newLeg = GameObject::Create("LegLeft", &skin->transform());
  newLeg->transform().SetLocalPosition({-0.2f, 1.1f, 0});
  character->transform().Find("LegLeft")->gameObject().SetName("OldLeg");
  a.Rebind();
  EXPECT_NEAR(Swing(leg), 0.f, 0.01f);
  EXPECT_EQ(leg.localPosition(), (Vector3{-0.12f, 0.9f, 0}));
  EXPECT_EQ(pose.limb(eLimb::LegLeft), &newLeg->transform());
  Frames(10);
  EXPECT_GT(std::fabs(Swing(newLeg->transform())), 5.f);
  EXPECT_NEAR(newLeg->transform().localPosition().x, -0.2f, 1e-5f);
  EXPECT_NEAR(Swing(leg), 0.f, 0.01f);
  EXPECT_TRUE(a.GetCurrentStateInfo().IsName("Walk"));  // the state went on through the rebind
}

// A crowd member's body is only looked at: with nothing drawn its animator leaves the limbs alone, and they take
// the pose again, mid-stride, once something is drawn. One that always animates is posed either way.
TEST_F(AnimTest, CullingAnimatorLeavesTheLimbsAtRestWhileNothingIsDrawn) {
  struct BatchMode {
    BatchMode() { Application::SetBatchMode(true); }
    ~BatchMode() { Application::SetBatchMode(false); }
  } batch;
  GameObject* culled = MakeHumanoid("anim/Character.json", "Culled");
  GameObject* shown = MakeHumanoid("anim/Character.json", "Shown");
  AnimatorOf(culled).SetCullingMode(Animator::eCullingMode::CullUpdateTransforms);
  for (GameObject* c : {culled, shown}) AnimatorOf(c).SetBool("Walk", true);
  Frames(60 + 10);
  EXPECT_EQ(Limb(culled, "LegLeft").localRotation(), Quaternion::identity());
  EXPECT_EQ(Limb(culled, "Body").localPosition(), (Vector3{0, 1.0f, 0}));
  EXPECT_TRUE(AnimatorOf(culled).GetCurrentStateInfo().IsName("Walk"));  // the state machine went on
  EXPECT_GT(std::fabs(Swing(Limb(shown, "LegLeft"))), 20.f);
  const Pose& asked = culled->GetComponent<HumanoidPose>()->pose();  // still there for whoever asks
  EXPECT_EQ(asked[eLimb::LegLeft].euler, shown->GetComponent<HumanoidPose>()->pose()[eLimb::LegLeft].euler);

  Application::SetBatchMode(false);
  Frames(1);
  EXPECT_NEAR(Swing(Limb(culled, "LegLeft")), Swing(Limb(shown, "LegLeft")), 1e-4f);
}

}  // namespace
