// The virtual-camera rig on a real runtime: a main camera with its brain, shots built from inline templates, each
// following a proxy (the game's FollowPosition) that can be pointed at a runner moved by the frame's own hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/objects/follow_position.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/render/camera.h"
#include "platform/render/camera_brain.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using engine::render::Camera;
using engine::render::CameraBrain;
using engine::render::CameraPose;
using engine::render::VirtualCamera;
using QB::Game::Objects::FollowPosition;

constexpr float k_Frame = 1.f / 60.f;

// Moves its object by a fixed step every Update, or every physics step.
class Runner : public engine::Component {
 public:
  Vector3 step;
  bool inFixedUpdate = false;

 protected:
  void Update() override {
    if (!inFixedUpdate) transform().Translate(step);
  }
  void FixedUpdate() override {
    if (inFixedUpdate) transform().Translate(step);
  }
};

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

class RigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject* go = Make(R"({"name": "Main", "tag": "MainCamera", "position": [0, 30, -22], "rotation": [55, 0, 0],
      "components": [ { "type": "Camera", "fieldOfView": 50 }, { "type": "CameraBrain", "m_DefaultBlend": 1 } ] })");
    camera = go->GetComponent<Camera>();
    brain = go->GetComponent<CameraBrain>();
  }
  void TearDown() override { rt.DestroyAll(); }

  GameObject* Make(const std::string& json) {
    return engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(json), "inline.json"));
  }
  // A shot that follows its own proxy "../Target", standing at target; fields are the VirtualCamera's, as data.
  VirtualCamera* Shot(const std::string& name, const Vector3& target, const std::string& fields = "{}",
                      float pitch = 55) {
    nlohmann::json vcam = nlohmann::json::parse(fields);
    vcam["type"] = "VirtualCamera";
    vcam["Follow"] = "../Target";
    nlohmann::json root = {
        {"name", name},
        {"children",
         {{{"name", "Target"}, {"position", {target.x, target.y, target.z}},
           {"components", {{{"type", "FollowPosition"}}}}},
          {{"name", "Shot"}, {"rotation", {pitch, 0, 0}}, {"components", {vcam}}}}}};
    GameObject* go = engine::Instantiate(engine::ParseTemplate(root, "shot.json"));
    return go->transform().Find("Shot")->gameObject().GetComponent<VirtualCamera>();
  }
  static FollowPosition* Proxy(VirtualCamera* shot) {
    return shot->Follow->gameObject().GetComponent<FollowPosition>();
  }
  Runner* RunnerAt(const Vector3& p, const Vector3& step) {
    GameObject* go = GameObject::Create("Runner");
    go->transform().SetPosition(p);
    Runner* r = go->AddComponent<Runner>();
    r->step = step;
    return r;
  }
  CameraPose Shown() const {
    return {camera->transform().position(), camera->transform().rotation(), camera->fieldOfView};
  }
  // Where a live shot of the framing body puts the camera now.
  static Vector3 FramedPosition(VirtualCamera* shot) {
    return shot->Follow->position() + shot->GetFramingTransposer()->m_TrackedObjectOffset -
           shot->transform().forward() * shot->GetFramingTransposer()->m_CameraDistance;
  }
  void Frames(int n, float dt = k_Frame) {
    for (int i = 0; i < n; ++i) rt.RunFrame(dt);
  }

  engine::Runtime rt;
  Camera* camera = nullptr;
  CameraBrain* brain = nullptr;
};

TEST_F(RigTest, TheHighestPriorityWinsThenTheLatestEnabledAndWithNoShotTheCameraStays) {
  VirtualCamera* a = Shot("A", {0, 0, 0});
  VirtualCamera* b = Shot("B", {5, 0, 0});
  VirtualCamera* c = Shot("C", {-5, 0, 0}, R"({"Priority": 5})");
  struct Step {
    const char* what;
    std::function<void()> act;
    VirtualCamera* live;
    bool blending;  // a blend in progress: one of 1 s outlasts the two frames of a step
  };
  const std::vector<Step> steps = {
      {"equal priorities: the one enabled last; the first shot cuts", [] {}, b, false},
      {"enabled again, it is the latest", [&] { a->SetEnabled(false), a->SetEnabled(true); }, a, true},
      {"enabled last but of lower priority", [&] { c->SetEnabled(false), c->SetEnabled(true); }, a, true},
      {"raised above the others", [&] { c->Priority = 20; }, c, true},
      {"its object switched off: that shot is gone, a cut", [&] { c->gameObject().SetActive(false); }, a, false},
      {"disabled: the view goes back", [&] { a->SetEnabled(false); }, b, true},
  };
  for (const Step& s : steps) {
    s.act();
    Frames(2);
    EXPECT_EQ(brain->ActiveVirtualCamera(), s.live) << s.what;
    EXPECT_EQ(brain->IsBlending(), s.blending) << s.what;
  }

  b->SetEnabled(false);
  Frames(1);
  CameraPose before = Shown();
  Frames(30);
  EXPECT_EQ(brain->ActiveVirtualCamera(), nullptr);
  ExpectNear(Shown().position, before.position, 0);
  EXPECT_EQ(Shown().rotation, before.rotation);
}

TEST_F(RigTest, EachBodyPlacesTheCameraFromTheTargetsPositionInTheFrameItMoved) {
  // The runner moves in Update, the proxy copies it late in LateUpdate: the brain must come after both.
  brain->SetDefaultBlend(0);
  Runner* runner = RunnerAt({3, 0, 5}, {0.1f, 0, 0.2f});
  struct Case {
    const char* body;
    const char* fields;
    std::function<CameraPose(const Vector3& target, const Quaternion& own)> expected;
  };
  const std::vector<Case> cases = {
      {"framing: behind the tracked point along the shot's own rotation",
       R"({"FramingTransposer": {"m_CameraDistance": 20, "m_TrackedObjectOffset": [0, 1, 0]}, "FieldOfView": 42})",
       [](const Vector3& p, const Quaternion& own) {
         return CameraPose{p + Vector3{0, 1, 0} - own * Vector3::forward() * 20.f, own, 42};
       }},
      {"follow offset: at a world offset, looking at the target",
       R"({"Body": "FollowOffset", "FollowOffset": [0, 8, -10], "LookAt": "../Target", "FieldOfView": 45})",
       [](const Vector3& p, const Quaternion&) {
         Vector3 at = p + Vector3{0, 8, -10};
         return CameraPose{at, Quaternion::LookRotation(p - at), 45};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    VirtualCamera* shot = Shot(c.body, {}, c.fields);
    Proxy(shot)->Follow = &runner->transform();
    Frames(3);
    CameraPose want = c.expected(runner->transform().position(), shot->transform().rotation());
    ExpectNear(Shown().position, want.position);
    EXPECT_LT(Quaternion::Angle(Shown().rotation, want.rotation), 0.01f);
    EXPECT_FLOAT_EQ(Shown().fieldOfView, want.fieldOfView);
    shot->gameObject().SetActive(false);
  }
}

TEST_F(RigTest, ASwitchBlendsSmoothlyFromTheShownPoseAndASwitchMidBlendStartsFromWhereItWas) {
  VirtualCamera* a = Shot("A", {0, 0, 0}, R"({"FieldOfView": 40})");
  Frames(1);
  ASSERT_FALSE(brain->IsBlending()) << "the first shot cuts in";
  ExpectNear(Shown().position, FramedPosition(a));
  const CameraPose from = Shown();

  VirtualCamera* b = Shot("B", {12, 0, 6}, R"({"FieldOfView": 70})", 35);
  const CameraPose to{FramedPosition(b), b->transform().rotation(), 70};
  const float span = Vector3::Distance(from.position, to.position);
  float last = span;
  float biggestStep = 0;
  Vector3 previous = from.position;
  for (int frame = 1; frame <= 60; ++frame) {
    Frames(1);
    float left = Vector3::Distance(Shown().position, to.position);
    EXPECT_LE(left, last + 1e-4f) << "frame " << frame << ": the blend only ever closes in";
    biggestStep = std::max(biggestStep, Vector3::Distance(Shown().position, previous));
    previous = Shown().position;
    last = left;
    if (frame == 1) {
      EXPECT_LT(span - left, span * 0.01f) << "it eases out of the old pose";
    }
    if (frame == 30) {
      ExpectNear(Shown().position, (from.position + to.position) * 0.5f, span * 0.01f);
      EXPECT_NEAR(Shown().fieldOfView, 55, 0.5f);
      EXPECT_NEAR(Quaternion::Angle(Shown().rotation, from.rotation), Quaternion::Angle(from.rotation, to.rotation) / 2,
                  0.5f);
    }
  }
  // Eased in and out: no frame jumps by more than the steepest point of the curve allows (1.5 x the mean step).
  EXPECT_LT(biggestStep, span / 60 * 1.6f);
  Frames(1);
  EXPECT_FALSE(brain->IsBlending());
  ExpectNear(Shown().position, to.position);
  EXPECT_FLOAT_EQ(Shown().fieldOfView, 70);

  // Back to A half way through a new blend to B: the next frame continues from the blended pose.
  b->SetEnabled(false);
  Frames(1);
  b->SetEnabled(true);
  Frames(30);
  ASSERT_TRUE(brain->IsBlending());
  Vector3 mid = Shown().position;
  a->SetEnabled(false), a->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(brain->ActiveVirtualCamera(), a);
  EXPECT_LT(Vector3::Distance(Shown().position, mid), span * 0.01f) << "no jump at the switch";
  Frames(60);
  ExpectNear(Shown().position, FramedPosition(a));
}

TEST_F(RigTest, DampingLagsTheSameWhateverTheFrameRate) {
  VirtualCamera* shot = Shot("A", {0, 0, 0}, R"({"Damping": 0.3})");
  const float seconds = 0.6f;
  // The share of a 10-unit jump of the target that the camera has covered after the same time at three frame rates.
  auto progressAfterJump = [&](int frames) {
    shot->SetEnabled(false);
    Frames(1);
    Proxy(shot)->transform().SetPosition({0, 0, 0});
    shot->SetEnabled(true);
    Frames(1);  // cuts to the target at rest
    Proxy(shot)->transform().SetPosition({10, 0, 0});
    Frames(frames, seconds / float(frames));
    return Shown().position.x - FramedPosition(shot).x + 10;
  };
  float at60 = progressAfterJump(36), at20 = progressAfterJump(12), at144 = progressAfterJump(86);
  EXPECT_NEAR(at60, 10 * (1 - std::exp(-seconds / 0.3f)), 1e-3f);
  EXPECT_NEAR(at20, at60, 1e-3f);
  EXPECT_NEAR(at144, at60, 1e-2f) << "86 frames of 1/143.3 s";
}

TEST_F(RigTest, InFixedUpdateTheCameraMovesOnlyInPhysicsStepsAndBackInSmartUpdateEveryFrame) {
  VirtualCamera* shot = Shot("A", {0, 0, 0});
  Runner* runner = RunnerAt({0, 0, 0}, {0.1f, 0, 0});
  // Followed directly: the runner's FixedUpdate (order 0) comes before the brain's in each step.
  shot->Follow = &runner->transform();
  Frames(2);
  // Frames of 5 ms: a physics step of 20 ms every fourth frame.
  auto framesThatMoved = [&](int frames) {
    int moved = 0;
    for (int i = 0; i < frames; ++i) {
      Vector3 before = Shown().position;
      rt.RunFrame(0.005f);
      moved += Shown().position != before;
    }
    return moved;
  };
  EXPECT_EQ(brain->UpdateMethod(), CameraBrain::eUpdateMethod::SmartUpdate);
  EXPECT_EQ(framesThatMoved(40), 40);

  brain->SetUpdateMethod(CameraBrain::eUpdateMethod::FixedUpdate);
  runner->inFixedUpdate = true;
  const uint64_t before = rt.time().fixedStepCount;
  const int moved = framesThatMoved(40);
  const int steps = int(rt.time().fixedStepCount - before);
  EXPECT_EQ(moved, steps);
  EXPECT_NEAR(steps, 10, 1);

  brain->SetUpdateMethod(CameraBrain::eUpdateMethod::SmartUpdate);
  runner->inFixedUpdate = false;
  EXPECT_EQ(framesThatMoved(40), 40);
}

}  // namespace
