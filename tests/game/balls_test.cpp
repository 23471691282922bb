// The battle balls' shared core and their two bodies on the shipped ball templates, with real physics: growth by
// disc area and its queue, the rolling look, mass from size, the rigid body's drive, steering and speed cap, the hit
// rule between two real balls, the character mover's elastic hit and knock-back, the skin and trail, the win bounce,
// and the hand-over from a shipped collector to its ball.
#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "crowd_test_support.h"
#include "game/balls/ball_base.h"
#include "game/balls/ball_character_controller.h"
#include "game/balls/ball_rigidbody.h"
#include "game/characters/skin_base.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/renderer.h"

namespace balls_test {

using crowd_test::CrowdTest;
using crowd_test::ExpectNear;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using nlohmann::json;
using QB::Game::Characters::CharacterBase;
using QB::Game::Characters::CharacterGame;
using QB::Game::Data::GameConfig;
using QB::Game::Data::LevelsVariablesEditor;
using QB::Game::Data::RangeIntValue;
using QB::Game::Objects::Arena;
using QB::Game::Objects::BallBase;
using QB::Game::Objects::BallCharacterController;
using QB::Game::Objects::BallRigidbody;
using GameManagerBase = TovrinSDKSlim::GameManagerV1::GameManagerBase;

constexpr float k_Pi = engine::Mathf::PI;
// 0.7853982 is pi * 0.5 * 0.5, the disc area of a ball of scale 1. A ball of scale s therefore
// weighs s * s, for example 4 at scale 2.
constexpr float k_Density = 1.f / 0.7853982f;  // a template mass of 1 taken as the mass of a unit ball

// Leaves out y, so falling or settling on the ground does not count as speed.
float FlatSpeed(const Vector3& v) {
  return std::hypot(v.x, v.z);
}

// One OnGetDamaged event as RecordHits saw it. A hit between two balls gives two of these, with
// the powers swapped.
struct Hit {
  BallBase* ball;
  float power;
  BallBase* other;
  float otherPower;
  Vector3 velocityBefore;  // the ball's velocity when its hit was announced, before its own push
  float pushSpeed = 0;     // a character-mover ball's speed for the hit rule at that moment
};

class BallsTest : public CrowdTest {
 protected:
  void SetUp() override {
    CrowdTest::SetUp();
    // The steering test works out its numbers from this step: VelocityLerp 5 times 0.02 s gives a
    // tenth per step.
    rt.time().fixedDeltaTime = 0.02f;
  }

  // The file is read anew on each call, so changes a test makes to the result do not reach other
  // tests.
  static json Shipped(const std::string& name) {
    json j;
    std::ifstream(std::string(CROWDSUMO_ASSETS_DIR) + "/templates/" + name + ".json") >> j;
    return j;
  }
  // Returns a reference into j, so edits change the template itself and j has to outlive the
  // result.
  static json& ComponentOf(json& j, const std::string& type) {
    for (json& c : j["components"])
      if (c["type"] == type) return c;
    ADD_FAILURE() << "no " << type;
    // After the recorded failure the caller still gets something to write to, which lets the test
    // end in an orderly way instead of dereferencing nothing.
    static json none;
    return none;
  }
  GameObject* Spawn(json j, const Vector3& at, float scale = 1) {
    // The scale goes into the template before the object is built, so its components find the
    // final size when they start. Mass and trail width are derived from it.
    j["scale"] = {scale, scale, scale};
    return engine::Instantiate(engine::ParseTemplate(j, "templates/" + j["name"].get<std::string>() + ".json"), at,
                               Quaternion::identity());
  }
  // A shipped ball resting on the ground (its radius above y = 0); edit changes its body component first.
  template <class Ball>
  Ball* ShippedBall(const char* name, float x, float z, float scale = 1, const std::function<void(json&)>& edit = {}) {
    json j = Shipped(name);
    // The body component has the same name as its template, which is why one name serves for both.
    // The edit has to come before Spawn, which works on a copy of the data.
    if (edit) edit(ComponentOf(j, name));
    // A ball of scale s has radius s / 2. The extra 0.01 keeps it from starting inside the ground,
    // whose top is at y = 0, so tests let a moment pass for it to settle.
    GameObject* go = Spawn(j, {x, scale * 0.5f + 0.01f, z}, scale);
    return go->GetComponent<Ball>();
  }
  BallRigidbody* Rigid(float x, float z, float scale = 1, const std::function<void(json&)>& edit = {}) {
    return ShippedBall<BallRigidbody>("BallRigidbody", x, z, scale, edit);
  }
  // The worked numbers of the knock-back take half the speed a ball is left with, whatever the shipped tuning.
  BallCharacterController* Mover(float x, float z, float scale = 1, const std::function<void(json&)>& edit = {}) {
    return ShippedBall<BallCharacterController>("BallCharacterController", x, z, scale, [&](json& c) {
      // Set before the test's own edit, so a test can still choose another ForceScale.
      c["m_HitData"]["ForceScale"] = 0.5f;
      if (edit) edit(c);
    });
  }
  // The core alone, on an object with a visual root to roll.
  BallBase* Bare(const Vector3& at, float scale = 1) {
    // Has no collider and no rigid body, so these balls move only when a test moves them, and they
    // never touch each other.
    GameObject* go =
        Make(R"({"name": "Bare", "components": [ { "type": "BallBase", "m_WalkRotationData": {"Root": "Root"} } ],
                              "children": [ { "name": "Root" } ]})");
    go->transform().SetPosition(at);
    go->transform().SetLocalScale(Vector3::one() * scale);
    return go->GetComponent<BallBase>();
  }
  void Ground() {
    // A box one unit high with its centre at -0.5, so its top is at y = 0. It reaches 200 units
    // each way, far enough for balls driven for several seconds.
    Make(
        R"({"name": "Ground", "position": [0, -0.5, 0], "scale": [400, 1, 400], "components": [ { "type": "BoxCollider" } ]})");
  }
  // An arena that spawns nothing: the hit bookkeeping the bodies ask for.
  Arena* EmptyArena() {
    // The counts are set before the Arena component is added, so the arena finds no one to spawn
    // when it starts. The configuration is shared through Current() and not local to this arena.
    GameConfig::Current().Levels = LevelsVariablesEditor({RangeIntValue(0)});
    GameConfig::Current().GamePlay.AddGiant = false;
    return GameObject::Create("Arena")->AddComponent<Arena>();
  }
  void Steps(int n) {
    // Counts physics steps instead of frames. A frame of 1/60 s is shorter than a step of 0.02 s,
    // so now and then a frame passes without a step.
    for (uint64_t until = rt.time().fixedStepCount + uint64_t(n); rt.time().fixedStepCount < until;) Frame();
  }
  // i_Victim is credited to i_Killer and dies now.
  static void Kill(BallBase* i_Victim, BallBase* i_Killer) {
    // A hit with both powers at 0 is enough to name the killer as the last ball that hit. With a
    // null killer the victim dies without any credit.
    if (i_Killer) i_Victim->AddHitForce({1, 0, 0}, 0, i_Killer, 0);
    i_Victim->SetDie();
  }
  void RecordHits() {
    on.On(BallBase::OnGetDamaged, [this](BallBase* b, float p, BallBase* o, float op) {
      // Null for a rigid ball, whose pushSpeed then stays 0. The velocity has to be read here
      // inside the event, since the push that follows changes it.
      auto* mover = dynamic_cast<BallCharacterController*>(b);
      hits.push_back({b, p, o, op, b->Velocity(), mover ? mover->PushSpeed() : 0.f});
    });
  }
  std::vector<Hit> HitsOf(const BallBase* b) const {
    std::vector<Hit> out;
    for (const Hit& h : hits)
      if (h.ball == b) out.push_back(h);
    return out;
  }
  std::vector<GameObject*> Named(const std::string& name) {
    std::vector<GameObject*> out;
    // Objects already marked for destruction are passed over, so an effect on its way out is not
    // counted.
    for (GameObject* go : rt.Objects())
      if (go->name() == name && !go->IsDestroying()) out.push_back(go);
    return out;
  }

  // Grows over the whole test, in the order of the events. A test that starts a new phase clears
  // it or compares totals.
  std::vector<Hit> hits;
};

// Growth ---------------------------------------------------------------------------------------------------------

TEST_F(BallsTest, ADeadBallsDiscAreaGoesToTheLastBallThatHitIt) {
  BallBase* a = Bare({0, 0, 0}, 2);
  BallBase* c = Bare({10, 0, 0}, 2);
  BallBase* victim = Bare({5, 0, 0}, 2);
  BallBase* unhit = Bare({-5, 0, 0}, 2);
  Frame();
  // This ball hits first and the killer second. As the last hit takes the credit, c must keep its
  // scale.
  victim->AddHitForce({1, 0, 0}, 0, c, 0);
  Kill(victim, a);
  EXPECT_EQ(victim->LastBallDamaged(), a);
  Kill(unhit, nullptr);
  Frames(0.3f);
  // Areas add up, not radii: sqrt(1 * 1 + 1 * 1) = 1.414 as radius, so 2.828 as scale.
  const float grown = 2 * std::sqrt(2.f);  // radius 1 taking radius 1 ends at radius sqrt 2
  ExpectNear(a->transform().localScale(), {grown, grown, grown}, 1e-4f);
  ExpectNear(c->transform().localScale(), {2, 2, 2}, 0);
  ExpectNear(victim->transform().localScale(), {2, 2, 2}, 0);
  for (BallBase* b : {a, c, victim, unhit}) EXPECT_TRUE(b->AddScales().empty()) << "a death never hit grows nobody";
}

TEST_F(BallsTest, DeathsCreditedInOneFrameGrowOneAfterTheOther) {
  BallBase* a = Bare({0, 0, 0}, 2);       // R = 1
  BallBase* v1 = Bare({5, 0, 0}, 1);      // q1 = 0.5
  BallBase* v2 = Bare({-5, 0, 0}, 1.5f);  // q2 = 0.75
  Frame();
  const double t0 = engine::Time::time();
  Kill(v1, a);
  Kill(v2, a);
  // The queue holds the radii of the dead balls, not their scales, in the order of the deaths.
  // Growing starts later, so both are still there.
  EXPECT_EQ(a->AddScales(), (std::deque<float>{0.5f, 0.75f}));

  // An entry leaves the queue when its growth is finished, so a size of 1 marks the end of the
  // first one.
  ASSERT_TRUE(RunUntil([&] { return a->AddScales().size() == 1; }, 1));
  EXPECT_NEAR(engine::Time::time() - t0, 0.2, 1.5 * crowd_test::k_Frame) << "the first growth takes 0.2 s";
  EXPECT_NEAR(a->Radius(), std::sqrt(1.25f), 1e-4f);
  const double t1 = engine::Time::time();
  ASSERT_TRUE(RunUntil([&] { return a->AddScales().empty(); }, 1));
  EXPECT_NEAR(engine::Time::time() - t1, 0.2, 1.5 * crowd_test::k_Frame);
  // sqrt(1 + 0.25 + 0.5625) is about 1.346. Had the second growth started from the original
  // radius, the result would be sqrt(1.5625) = 1.25.
  EXPECT_NEAR(a->Radius(), std::sqrt(1 + 0.25f + 0.5625f), 1e-4f) << "the second grows from the first's result";
  EXPECT_FLOAT_EQ(a->transform().localScale().y, a->transform().localScale().x);
  EXPECT_FLOAT_EQ(a->transform().localScale().z, a->transform().localScale().x);
}

// Rolling look ---------------------------------------------------------------------------------------------------

TEST_F(BallsTest, TheBodyRollsOneTurnPerCircumferenceAndAtMostOneTurnAFrame) {
  // One frame rolls at most 360 degrees, which looks like no turn at all. That is why 1.5
  // circumferences give 0 and not 180, and 3.25 give 0 and not 90.
  struct Case {
    float turns;     // distance moved in one frame, in circumferences
    float expected;  // degrees between the body's rotation before and after
  } cases[] = {{0.25f, 90}, {0.5f, 180}, {1, 0}, {1.5f, 0}, {3.25f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turns);
    BallBase* ball = Bare({0, 0, 0}, 1);
    engine::Transform& root = *ball->transform().Find("Root");
    // Lets the ball take note of where it stands; the jump below is measured from there.
    Frame();
    Quaternion before = root.rotation();
    ball->transform().SetPosition({c.turns * k_Pi, 0, 0});  // radius 0.5: circumference pi
    Frame();
    EXPECT_NEAR(Quaternion::Angle(before, root.rotation()), c.expected, 0.05f);
    EXPECT_EQ(ball->transform().rotation(), Quaternion::identity()) << "only the visual body turns";
    engine::DestroyImmediate(&ball->gameObject());
  }
}

TEST_F(BallsTest, TheBodyRollsItsTopTowardTheMotion) {
  // A quarter turn tips the top of the ball exactly onto the direction of travel, so a wrong axis
  // or sign shows in every one of these four directions.
  for (Vector3 dir : {Vector3{1, 0, 0}, Vector3{0, 0, 1}, Vector3{-1, 0, 0}, Vector3{0, 0, -1}}) {
    SCOPED_TRACE(testing::Message() << dir.x << "," << dir.z);
    BallBase* ball = Bare({0, 0, 0}, 2);  // radius 1
    engine::Transform& root = *ball->transform().Find("Root");
    Frame();
    ball->transform().SetPosition(dir * (0.25f * 2 * k_Pi));  // a quarter turn
    Frame();
    ExpectNear(root.up(), dir, 1e-4f);
    engine::DestroyImmediate(&ball->gameObject());
  }
}

TEST_F(BallsTest, AStillBallKeepsItsRollForTheIdleTimeThenTurnsUpright) {
  BallBase* ball = Bare({0, 0, 0}, 1);
  engine::Transform& root = *ball->transform().Find("Root");
  Frame();
  ball->transform().SetPosition({0.25f * k_Pi, 0, 0});
  Frame();
  const Quaternion rolled = root.rotation();
  ASSERT_NEAR(Quaternion::Angle(rolled, Quaternion::identity()), 90, 0.05f);
  // Too small to count as moving, so the idle time has to run on through it.
  ball->transform().SetPosition(ball->transform().position() + Vector3{0.005f, 0, 0});  // below the 0.01 of a move
  Frames(0.5f);
  EXPECT_EQ(root.rotation(), rolled) << "0.5 s still keeps the roll";
  // The 30 frames stand for the 0.5 s already waited. The loop counts on to the first frame that
  // changes the roll and gives up at 60.
  int frames = 30;
  while (root.rotation() == rolled && frames < 60) Frame(), ++frames;
  // 0.6 s are 36 frames. The two checks together accept a turn back beginning in frames 36 to 38.
  EXPECT_GE(frames * crowd_test::k_Frame, 0.6f - 1e-4f);
  EXPECT_LE(frames, 38) << "turns back once still for more than 0.6 s";
  // The loop stops after the first step of the turn back, so exactly one step is measured: 90 * (1
  // - 4 / 60) = 84 degrees.
  EXPECT_NEAR(Quaternion::Angle(root.rotation(), Quaternion::identity()), 90 * (1 - 4 * crowd_test::k_Frame), 0.1f)
      << "LerpIdlePower 4 per second";
  Frames(3);
  EXPECT_LT(Quaternion::Angle(root.rotation(), Quaternion::identity()), 0.5f);
}

// Rigid body: mass, drive, steering --------------------------------------------------------------------------------

TEST_F(BallsTest, RigidMassFollowsTheDiscAreaFromTheTemplatesUnitMass) {
  Ground();
  for (float scale : {1.f, 1.5f, 2.f}) {
    // The position grows with the scale, which keeps the three balls 5 units apart.
    BallRigidbody* ball = Rigid(scale * 10, 0, scale);
    EXPECT_NEAR(ball->Density(), k_Density, 1e-4f) << scale;
    EXPECT_NEAR(ball->Mass(), scale * scale, 1e-4f) << scale;
  }
  BallRigidbody* ball = Rigid(-10, 0, 1);
  Frame();
  BallBase* victim = Bare({-20, 0, 0}, std::sqrt(3.f));  // radius sqrt 0.75: the ball ends at radius 1
  Kill(victim, ball);
  // Half of the 0.2 s the growth takes, so the mass is checked at a radius between start and end.
  // The bounds on r make sure of that.
  Frames(0.1f);
  float r = ball->Radius();
  ASSERT_GT(r, 0.55f);
  ASSERT_LT(r, 0.99f);
  EXPECT_NEAR(ball->Mass(), k_Pi * r * r * k_Density, 1e-3f) << "mass follows the radius while it grows";
  Frames(0.2f);
  EXPECT_NEAR(ball->Radius(), 1, 1e-4f);
  // The radius has doubled from 0.5 to 1, so the disc area and with it the mass are four times as
  // large.
  EXPECT_NEAR(ball->Mass(), 4, 1e-3f);
  // Switching the object off and on runs its enabling code again, after the ball has grown.
  // Neither the density nor the mass may change by it.
  ball->gameObject().SetActive(false);
  ball->gameObject().SetActive(true);
  EXPECT_NEAR(ball->Density(), k_Density, 1e-4f) << "derived once per ball";
  EXPECT_NEAR(ball->Mass(), 4, 1e-3f);
}

// Drive force proportional to mass: a big ball and a small one of the template speed up alike, to the target speed.
TEST_F(BallsTest, FullPowerDrivesFromRestToTheTargetSpeedStraightAhead) {
  Ground();
  // Starting at x = -100 leaves the balls far from the edge: about 4 s at 15 units a second take
  // up roughly 60 units.
  BallRigidbody* small = Rigid(-100, -20, 1);
  BallRigidbody* big = Rigid(-100, 20, 2);
  Frames(0.2f);
  for (BallRigidbody* b : {small, big}) {
    b->SetMoveDir({1, 0, 0});
    b->SetMovePower(1);
  }
  // Ten steps are 0.2 s, still during the speeding up. At this point the ball of mass 4 must be
  // exactly as fast as the one of mass 1.
  Steps(10);
  EXPECT_GT(small->Velocity().x, 3);
  EXPECT_NEAR(big->Velocity().x, small->Velocity().x, 1e-3f);
  Frames(3);
  for (BallRigidbody* b : {small, big}) {
    EXPECT_NEAR(b->Move().VelocityNow(), 15, 1e-4f);
    float speed = FlatSpeed(b->Velocity());
    EXPECT_GE(speed, 15 - 1e-3f);
    EXPECT_LT(speed, 15.8f) << "no more than one step's push past the target";
    EXPECT_NEAR(b->Velocity().z, 0, 1e-3f);
  }
  float before = FlatSpeed(small->Velocity());
  Frames(1);
  EXPECT_NEAR(FlatSpeed(small->Velocity()), before, 1e-3f) << "no acceleration at the target speed";
}

TEST_F(BallsTest, SteeringTurnsTheHorizontalVelocityTowardDirAndCapsItsSpeed) {
  Ground();
  // With a tenth per step, 10 brakes to 9 and then 8.1, and {0, 0, 10} turned toward {10, 0, 0}
  // becomes {1, 0, 9}. The cap of 80 comes before the braking: 100 is cut to 80 and then slowed to
  // 72, where braking first would end at 80.
  struct Case {
    const char* name;
    Vector3 start, dir;
    std::vector<Vector3> after;  // horizontal velocity after each step; empty: only the cap is checked
  } cases[] = {
      {"no direction brakes by a tenth a step", {10, 0, 0}, {}, {{9, 0, 0}, {8.1f, 0, 0}}},
      {"a direction turns the motion without driving", {0, 0, 10}, {1, 0, 0}, {{1, 0, 9}}},
      {"capped along the motion", {100, 0, 0}, {1, 0, 0}, {{80, 0, 0}}},
      {"capped, no direction", {0, 0, 100}, {}, {{0, 0, 72}}},
      {"capped, against the motion", {-100, 0, 0}, {1, 0, 0}, {}},
      {"capped, across the motion", {0, 0, -100}, {1, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BallRigidbody* ball = Rigid(0, 0, 1, [](json& b) { b["m_MoveData"]["VelocityLerp"] = 5; });  // t = 0.1
    Frames(0.2f);
    ball->SetMoveDir(c.dir);
    // Set directly, and no move power is given in this test, so the changes come from steering and
    // cap and not from the drive.
    ball->Body()->SetVelocity(c.start);
    for (const Vector3& expected : c.after) {
      Steps(1);
      Vector3 v = ball->Velocity();
      ExpectNear({v.x, 0, v.z}, expected, 2e-3f);
    }
    // The cases without expected values have not run a step yet, so one is needed before the cap
    // can show.
    if (c.after.empty()) Steps(1);
    EXPECT_LE(FlatSpeed(ball->Velocity()), 80 + 1e-3f);
    // The next case spawns its ball at the same place, so this one has to be gone at once.
    engine::DestroyImmediate(&ball->gameObject());
  }
}

// Rigid body: hits -----------------------------------------------------------------------------------------------

// A (mass 2, speed 5) runs into B (mass 1, at rest): each hears the other's momentum from before the impact, and
// only B, hit by momentum 10, is pushed: min(MaxForce at its own mass 1, HitScale * 10).
TEST_F(BallsTest, TwoRigidBallsHitOnceAndEachIsPushedByTheOthersMomentum) {
  Ground();
  EmptyArena();
  RecordHits();
  json shipped = Shipped("BallRigidbody");
  const json maxForce = ComponentOf(shipped, "BallRigidbody")["m_HitData"]["MaxForce"];
  // Three pairs run side by side in one world. B's push is 1 * 10 = 10, then 0.5 * 10 = 5, and in
  // the last lane 3, because MaxForce is looked up with B's own mass 1. A lookup with A's mass 2
  // would allow 30.
  struct Lane {
    const char* name;
    float hitScale;
    json maxForce;
    float pushB;
    BallRigidbody *a = nullptr, *b = nullptr;
  } lanes[] = {
      {"shipped", 1, maxForce, 10},
      {"half the momentum", 0.5f, maxForce, 5},
      {"capped by the pushed ball's own mass",
       1,
       {{"m_Datas", {{{"Progression", 1}, {"Result", 3}}, {{"Progression", 2}, {"Result", 30}}}}},
       3},
  };
  // Mass 2 means scale sqrt 2, so the radius is half of that, and mass 1 has radius 0.5.
  const float ra = std::sqrt(2.f) / 2, rb = 0.5f;
  float z = -20;
  for (Lane& l : lanes) {
    auto edit = [&](json& c) {
      c["m_MoveData"]["VelocityLerp"] = 0;  // keeps A's speed exactly until the impact
      c["m_HitData"]["HitScale"] = l.hitScale;
      c["m_HitData"]["MaxForce"] = l.maxForce;
    };
    // Leaves a gap of 0.03 between the two surfaces. At speed 5 that closes in 0.006 s, so all
    // pairs meet at the same time.
    l.a = Rigid(-(ra + rb + 0.03f), z, std::sqrt(2.f), edit);
    l.b = Rigid(0, z, 1, edit);
    z += 20;
  }
  Frames(0.2f);
  for (Lane& l : lanes) {
    ASSERT_NEAR(l.a->Mass(), 2, 1e-4f);
    // Mass 2 at speed 5 gives A the momentum 10 that both balls hear about.
    l.a->Body()->SetVelocity({5, 0, 0});
  }
  ASSERT_TRUE(RunUntil([&] { return !hits.empty(); }, 1));
  for (Lane& l : lanes) {
    SCOPED_TRACE(l.name);
    auto ha = HitsOf(l.a), hb = HitsOf(l.b);
    ASSERT_EQ(ha.size(), 1u) << "both balls hear the contact; one hit";
    ASSERT_EQ(hb.size(), 1u);
    EXPECT_EQ(ha[0].other, l.b);
    EXPECT_NEAR(ha[0].power, 10, 0.02f);
    EXPECT_NEAR(ha[0].otherPower, 0, 0.02f);
    EXPECT_EQ(hb[0].other, l.a);
    EXPECT_NEAR(hb[0].power, 0, 0.02f);
    EXPECT_NEAR(hb[0].otherPower, 10, 0.02f);
    EXPECT_EQ(l.a->LastBallDamaged(), l.b);
    EXPECT_EQ(l.b->LastBallDamaged(), l.a);
    // The change of velocity since the event times the mass is the push of the hit rule alone.
    // Measuring from before the contact would mix in the impact handled by the physics.
    Vector3 pushA = (l.a->Velocity() - ha[0].velocityBefore) * l.a->Mass();
    Vector3 pushB = (l.b->Velocity() - hb[0].velocityBefore) * l.b->Mass();
    ExpectNear({pushA.x, 0, pushA.z}, {0, 0, 0}, 0.02f);
    ExpectNear({pushB.x, 0, pushB.z}, {l.pushB, 0, 0}, 0.02f);
  }
  // The stronger ball's effect, at the contact, sized to it.
  auto effects = Named("BallHitParticles");
  // One effect per pair, not one per ball, although both balls hear of the contact.
  ASSERT_EQ(effects.size(), 3u);
  for (GameObject* e : effects) {
    // sqrt 2 is the scale of A, the stronger ball. The contact lies on the left side of B, at x =
    // -0.5.
    EXPECT_NEAR(e->transform().localScale().x, std::sqrt(2.f), 1e-4f);
    EXPECT_NEAR(e->transform().position().x, -rb, 0.1f);
  }
  Frames(1);
  // Three pairs with two events each. The number must not rise while the balls part.
  EXPECT_EQ(hits.size(), 6u) << "no second hit as they part";
}

TEST_F(BallsTest, ABallPairMeetingAgainWithinTheHitWindowIsNoNewHit) {
  Ground();
  EmptyArena();
  RecordHits();
  auto edit = [](json& c) { c["m_MoveData"]["VelocityLerp"] = 0; };
  BallRigidbody* a = Rigid(-20, 0, 1, edit);
  BallRigidbody* b = Rigid(20, 0, 1, edit);
  Frames(0.2f);
  // Puts the balls back with a gap of 0.05 between their surfaces, A running at B with 5 units a
  // second, so they touch about 0.01 s later.
  auto meet = [&] {
    a->transform().SetPosition({-1.05f, 0.5f, 0});
    b->transform().SetPosition({0, 0.5f, 0});
    a->Body()->SetVelocity({5, 0, 0});
    b->Body()->SetVelocity({});
  };
  // Also clears direction and power, or A would drive off again while the balls are meant to be
  // apart.
  auto part = [&] {
    a->SetMoveDir({});
    a->SetMovePower(0);
    a->transform().SetPosition({-20, 0.5f, 0});
    b->transform().SetPosition({20, 0.5f, 0});
    a->Body()->SetVelocity({});
    b->Body()->SetVelocity({});
  };
  meet();
  ASSERT_TRUE(RunUntil([&] { return !hits.empty(); }, 0.5f));
  EXPECT_EQ(hits.size(), 2u);
  meet();  // within 0.15 s of the hit; then A drives on, pushing B ahead of it for longer than the window
  a->SetMoveDir({1, 0, 0});
  a->SetMovePower(1);
  // Much longer than the window of 0.15 s. If the time were counted from the first hit instead of
  // the last touch, a second hit would come up here.
  Frames(0.4f);
  EXPECT_GT(b->Velocity().x, 1) << "they touched again";
  // Two radii of 0.5 make a distance of 1 at contact, so 1.02 means touching with a little slack.
  EXPECT_LT(Vector3::Distance(a->transform().position(), b->transform().position()), 1.02f) << "still touching";
  EXPECT_EQ(hits.size(), 2u) << "a touching pair keeps renewing its hit time";
  part();
  Frames(0.1f);
  meet();
  Frames(0.1f);
  // The ball was at rest after meet, so its speed proves there was contact. Otherwise the missing
  // hit would prove nothing.
  EXPECT_GT(b->Velocity().x, 1);
  EXPECT_EQ(hits.size(), 2u) << "apart for less than the window since they last touched";
  part();
  // 0.3 s apart is longer than the window, so the next meeting counts as a new hit.
  Frames(0.3f);
  meet();
  ASSERT_TRUE(RunUntil([&] { return hits.size() > 2; }, 0.5f));
  EXPECT_EQ(hits.size(), 4u);
}

TEST_F(BallsTest, ARigidBallIgnoresWhatIsNotALiveBallOrHasNoArena) {
  Ground();
  Arena* arena = EmptyArena();
  RecordHits();
  // The lanes differ in the tag and in whether the target is dead. The last one has everything in
  // order and shows that the set-up does lead to a hit.
  struct Lane {
    const char* name;
    const char* tag;
    bool dead;
    bool hit;
    BallRigidbody* ball = nullptr;
    BallBase* target = nullptr;
  } lanes[] = {{"not tagged Ball", "Untagged", false, false},
               {"a dead ball", "Ball", true, false},
               {"a live ball", "Ball", false, true}};
  float z = -20;
  for (Lane& l : lanes) {
    l.ball = Rigid(-1.05f, z, 1);
    GameObject* t = Make(R"({"name": "Target", "components": [ { "type": "Rigidbody", "m_Constraints": 112 },
        { "type": "SphereCollider", "m_Radius": 0.5, "m_Friction": 0 }, { "type": "BallBase" } ]})");
    t->SetTag(l.tag);
    t->transform().SetPosition({0, 0.51f, z});
    l.target = t->GetComponent<BallBase>();
    // Dies before the contact but stays where it is, so the ball still runs into it.
    if (l.dead) l.target->SetDie();
    z += 20;
  }
  Frames(0.2f);
  for (Lane& l : lanes) l.ball->Body()->SetVelocity({5, 0, 0});
  Frames(0.3f);
  for (Lane& l : lanes) {
    SCOPED_TRACE(l.name);
    EXPECT_GT(l.target->transform().position().x, 0.1f) << "they touched";
    EXPECT_EQ(HitsOf(l.ball).size(), l.hit ? 1u : 0u);
    // The target is a plain BallBase, yet it hears the hit as well: one live ball's contact is
    // reported for both.
    EXPECT_EQ(HitsOf(l.target).size(), l.hit ? 1u : 0u);
    EXPECT_EQ(l.ball->LastBallDamaged(), l.hit ? l.target : nullptr);
  }
  EXPECT_EQ(Named("BallHitParticles").size(), 1u);

  // Destroys the arena and then repeats the lane that worked, so the missing arena is the one
  // thing that differs.
  engine::DestroyImmediate(&arena->gameObject());
  hits.clear();
  Lane& live = lanes[2];
  live.ball->transform().SetPosition({-1.05f, 0.5f, 20});
  live.target->transform().SetPosition({0, 0.5f, 20});
  live.target->GetComponent<engine::physics::Rigidbody>()->SetVelocity({});
  live.ball->Body()->SetVelocity({5, 0, 0});
  Frames(0.3f);
  EXPECT_GT(live.target->transform().position().x, 0.1f);
  EXPECT_TRUE(hits.empty()) << "no arena, no hit";
}

// Character mover --------------------------------------------------------------------------------------------------

TEST_F(BallsTest, TheMoversElasticHitKnocksTheRammedBallOffAndStopsTheRammer) {
  Ground();
  EmptyArena();
  RecordHits();
  BallCharacterController* rammer = Mover(-10, 0);
  BallCharacterController* rammed = Mover(0, 0);
  Frames(0.2f);
  ASSERT_TRUE(rammer->IsGrounded());
  EXPECT_NEAR(rammer->Mass(), rammed->Mass(), 1e-6f);
  // Equal masses swap their speeds: 4 and 0 become 0 and 4. The rammer therefore stops and the
  // rammed ball takes over the full speed.
  EXPECT_EQ(BallCharacterController::ElasticSpeeds(4, rammer->Mass(), 0, rammed->Mass()), std::make_pair(0.f, 4.f));
  rammer->SetMoveDir({1, 0, 0});
  rammer->SetMovePower(0.4f);  // 4 units per second
  // In one second at up to 4 units a second the rammer cannot cross the 10 units to the other
  // ball, so no hit comes while it speeds up.
  Frames(1);
  ASSERT_NEAR(rammer->Velocity().x, 4, 1e-3f);
  // Placed so that the next frame's move meets the other ball late in the frame, and so measures nearly its speed.
  Vector3 p = rammer->transform().position();
  rammer->transform().SetPosition({-(1.0754f + 0.06f), p.y, 0});
  ASSERT_TRUE(RunUntil([&] { return !hits.empty(); }, 3));
  ASSERT_EQ(hits.size(), 2u);
  auto hr = HitsOf(rammer), hd = HitsOf(rammed);
  ASSERT_EQ(hr.size(), 1u);
  ASSERT_EQ(hd.size(), 1u);
  // The rammer hits with the speed it drives at, even though the move that met the other ball was cut short.
  const float s = hr[0].pushSpeed;
  EXPECT_NEAR(s, 4, 0.01f);
  EXPECT_LT(FlatSpeed(hr[0].velocityBefore), s);
  EXPECT_NEAR(hd[0].power, 0, 1e-3f);
  EXPECT_NEAR(hd[0].otherPower, s, 1e-3f);
  EXPECT_EQ(hd[0].other, rammer);
  EXPECT_NEAR(hr[0].power, s, 1e-3f);
  EXPECT_NEAR(hr[0].otherPower, 0, 1e-3f);
  EXPECT_EQ(rammer->LastBallDamaged(), rammed);
  EXPECT_EQ(rammed->LastBallDamaged(), rammer);
  // The rammed ball leaves the collision with speed s, and ForceScale 0.5 makes s / 2 of it, about
  // 2 units a second. The rammer is left with 0 and so gets no knock-back.
  ExpectNear(rammed->Hit().Dir, {s * 0.5f, 0, 0}, 1e-3f);
  ExpectNear(rammer->Hit().Dir, {0, 0, 0}, 1e-3f);
  EXPECT_NEAR(rammed->Hit().TimeNow, 0.6f, crowd_test::k_Frame + 1e-4f) << "its own update may follow in the frame";

  const float x = rammed->transform().position().x;
  Frames(1);
  EXPECT_GT(rammed->transform().position().x, x + 0.3f) << "knocked away";
  EXPECT_GT(hits.size(), 2u) << "a contact only kept up does not renew the hit time: pressing on knocks it again";
  // The number is not fixed because the rammer keeps pressing on, but events come in pairs, one
  // for each ball.
  EXPECT_EQ(hits.size() % 2, 0u) << "every hit reaches both balls";
}

// Unequal masses: the elastic collision leaves a light rammer moving back the way it came, so its knock-back takes it
// away from the heavy ball, never on into it.
TEST_F(BallsTest, ALightMoverRammingAHeavyOneIsKnockedBackOffIt) {
  Ground();
  EmptyArena();
  RecordHits();
  BallCharacterController* rammer = Mover(-10, 0);
  // Scale sqrt 3 gives three times the disc area and so three times the mass.
  BallCharacterController* heavy = Mover(0, 0, std::sqrt(3.f));
  Frames(0.2f);
  ASSERT_NEAR(heavy->Mass() / rammer->Mass(), 3, 1e-3f);
  rammer->SetMoveDir({1, 0, 0});
  rammer->SetMovePower(0.4f);
  ASSERT_TRUE(RunUntil([&] { return !hits.empty(); }, 5));
  auto hr = HitsOf(rammer);
  ASSERT_EQ(hr.size(), 1u);
  const float s = hr[0].pushSpeed;
  ASSERT_GT(s, 0.5f);
  // With masses 1 and 3 the rammer keeps (1 - 3) / 4 of s and the heavy ball gets 2 / 4 of it. For
  // s = 4 that is -2 and 2, and ForceScale halves them to knock-backs of -1 and 1.
  auto [rammerAfter, heavyAfter] = BallCharacterController::ElasticSpeeds(s, rammer->Mass(), 0, heavy->Mass());
  ASSERT_LT(rammerAfter, 0) << "the light ball rebounds";
  ExpectNear(heavy->Hit().Dir, {0.5f * heavyAfter, 0, 0}, 1e-3f);
  EXPECT_NEAR(rammer->Hit().Dir.x, 0.5f * rammerAfter, 1e-3f) << "back along -x, away from the heavy ball";
  EXPECT_NEAR(rammer->Hit().Dir.z, 0, 1e-3f);
}

TEST_F(BallsTest, TheMoverIsKnockedBackAlongTheHitNormalOrItsReflectedMotion) {
  Ground();
  // Power 4 times ForceScale 0.5 gives length 2, and 100 is cut to 55 and gives 27.5. The sloping
  // normal is brought back to length 1 after losing its y, or its result would be 1.2. In the last
  // case {1, 0, 0} reflected about {-0.707, 0, 0.707} is {0, 0, 1}.
  struct Case {
    const char* name;
    bool moving;  // along +x at full power
    Vector3 normal;
    float power;
    Vector3 dir;
  } cases[] = {
      {"still: along the normal", false, {0, 0, 1}, 4, {0, 0, 2}},
      {"still: the normal made horizontal", false, {0.6f, 0.8f, 0}, 4, {2, 0, 0}},
      {"power clamped to 55", false, {0, 0, 1}, 100, {0, 0, 27.5f}},
      {"moving: head-on bounces back", true, {-1, 0, 0}, 4, {-2, 0, 0}},
      {"moving: reflected about the normal", true, Vector3{-1, 0, 1}.normalized(), 4, {0, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BallCharacterController* ball = Mover(0, 0);
    // Stands 30 units away and never touches the ball. It is needed as the one the hit is credited
    // to.
    BallBase* other = Bare({0, 0, 30});
    Frames(0.2f);
    if (c.moving) {
      ball->SetMoveDir({1, 0, 0});
      ball->SetMovePower(1);
      // The reflection uses the ball's actual motion, so the ball first has to come up to its full
      // speed of 10.
      Frames(1);
      ASSERT_NEAR(FlatSpeed(ball->Velocity()), 10, 0.05f);
    }
    ball->AddHitForce(c.normal, 0, other, c.power);
    ExpectNear(ball->Hit().Dir, c.dir, 1e-3f);
    EXPECT_FLOAT_EQ(ball->Hit().TimeNow, 0.6f);
    EXPECT_EQ(ball->LastBallDamaged(), other);
    engine::DestroyImmediate(&ball->gameObject());
    engine::DestroyImmediate(&other->gameObject());
  }
}

TEST_F(BallsTest, AKnockBackFadesLinearlyOverItsTime) {
  Ground();
  // Half a second is 30 frames, so the checks after 1, 15 and 30 frames fall on the start, the
  // middle and the end of the fade.
  BallCharacterController* ball = Mover(0, 0, 1, [](json& c) { c["m_HitData"]["Time"] = 0.5f; });
  BallBase* other = Bare({0, 0, 30});
  Frames(0.2f);
  ball->AddHitForce({1, 0, 0}, 0, other, 4);  // 2 units per second at the start
  Frame();
  // One frame takes 1/30 off the 0.5 s knock-back, which leaves 2 * (1 - 2 / 60), about 1.93.
  EXPECT_NEAR(ball->Velocity().x, 2 * (1 - 2 * crowd_test::k_Frame), 1e-3f);
  for (int i = 1; i < 15; ++i) Frame();
  EXPECT_NEAR(ball->Velocity().x, 1, 1e-3f) << "half the starting speed after 0.25 s";
  for (int i = 15; i < 30; ++i) Frame();
  EXPECT_NEAR(FlatSpeed(ball->Velocity()), 0, 1e-4f) << "nothing after 0.5 s";
  // Taken when the knock-back is over; no remainder of it may move the ball any further.
  const Vector3 rest = ball->transform().position();
  Frames(0.3f);
  EXPECT_NEAR(crowd_test::Flat(ball->transform().position(), rest), 0, 1e-4f);
}

// Skin, trail, win bounce ----------------------------------------------------------------------------------------

TEST_F(BallsTest, TheTrailKeepsInProportionToTheBall) {
  Ground();
  BallRigidbody* ball = Rigid(0, 0, 2);
  auto* trail = ball->transform().Find("Trail")->gameObject().GetComponent<engine::render::TrailRenderer>();
  // The width is the ball's scale less 0.05, so 2 gives 1.95. The time is the trail's own 0.25 s
  // times the scale.
  EXPECT_NEAR(trail->widthMultiplier(), 1.95f, 1e-5f);
  EXPECT_NEAR(trail->time(), 0.25f * 2, 1e-5f);
  Frame();
  Kill(Bare({20, 0, 0}, 2), ball);
  Frames(0.3f);
  // Radius 1 taking radius 1 ends at scale 2.828. The trail time is then 0.25 * 2.828 = 0.707;
  // multiplying the already scaled 0.5 again would give 1.41.
  const float s = 2 * std::sqrt(2.f);
  EXPECT_NEAR(trail->widthMultiplier(), s - 0.05f, 1e-4f);
  EXPECT_NEAR(trail->time(), 0.25f * s, 1e-4f) << "from the trail's own length, not the last scaled one";
}

TEST_F(BallsTest, InitWithoutACharacterKeepsTheColourAndReportsCrowd) {
  Ground();
  BallRigidbody* ball = Rigid(0, 0);
  std::vector<BallBase*> inited;
  on.On(BallBase::OnInited, [&](BallBase* b) { inited.push_back(b); });
  // Null is allowed here: the ball still announces itself through OnInited once, counts as Crowd
  // and keeps its white material.
  ball->Init(nullptr);
  EXPECT_EQ(inited, std::vector<BallBase*>{ball});
  EXPECT_EQ(ball->TypeCharacter(), CharacterBase::eType::Crowd);
  auto* body = ball->transform().Find("Jump/Root")->gameObject().GetComponent<engine::render::MeshRenderer>();
  EXPECT_EQ(body->material().color(), engine::Color::white());
}

// The bounce waits DelayFirst seconds of real time, then repeats on game time, and stays with a ball that still
// slides; a dead ball does not bounce.
TEST_F(BallsTest, OnlyLiveBallsBounceWhenTheLevelIsWon) {
  Ground();
  BallRigidbody* live = Rigid(0, -10);
  BallRigidbody* dead = Rigid(0, 10);
  Frames(0.2f);
  dead->SetDie();
  // At half speed the two clocks come apart. A delay of 0.6 s in real time ends after 36 frames,
  // in game time it would take 72.
  engine::Time::SetTimeScale(0.5f);
  GameManagerBase::OnLevelCompleted.Raise();
  // Given after the win was announced, so the ball slides on during the bounce and a visual body
  // left behind would show up as drift.
  live->Body()->SetVelocity({6, 0, 0});
  const double start = engine::Time::unscaledTime();
  engine::Transform& jump = *live->transform().Find("Jump");
  float drift = 0;
  engine::Transform& deadJump = *dead->transform().Find("Jump");
  // A negative value means that no rise was seen yet. If the ball never bounces it stays -1 and
  // the check on the delay fails.
  double firstRise = -1;
  float top = 0, deadTop = 0;
  int bounces = 0;
  bool up = false;
  for (int i = 0; i < 240; ++i) {
    Frame();
    float y = jump.localPosition().y;
    top = std::max(top, y);
    drift = std::max({drift, std::fabs(jump.localPosition().x), std::fabs(jump.localPosition().z)});
    deadTop = std::max(deadTop, std::fabs(deadJump.localPosition().y));
    // Counts the moments at which the body leaves the ground, not the frames in the air. The small
    // threshold keeps rounding near 0 from counting.
    if (y > 1e-3f && !up) {
      if (firstRise < 0) firstRise = engine::Time::unscaledTime() - start;
      ++bounces;
    }
    up = y > 1e-3f;
  }
  EXPECT_GE(firstRise, 0.6 - 1e-4) << "DelayFirst 0.6 s of real time";
  EXPECT_LE(firstRise, 0.6 + 2.5 * crowd_test::k_Frame);
  EXPECT_NEAR(top, 1.2f, 0.02f) << "Power";
  EXPECT_GE(bounces, 2) << "it bounces on";
  EXPECT_GT(live->transform().position().x, 1.f) << "the ball slid on";
  EXPECT_LT(drift, 1e-3f) << "the bouncing body stays on its ball";
  EXPECT_EQ(deadTop, 0.f);
}

// A ball rolling at speed when the level is won stops and bounces where it is, instead of rolling off the arena.
TEST_F(BallsTest, TheWinnersBallStopsWhereItIs) {
  Ground();
  BallRigidbody* ball = Rigid(0, 0);
  Frames(0.2f);
  ball->Body()->SetVelocity({8, 0, 0});
  // Rolling along +x means turning about -z at speed over radius, here 8 / 0.5 = 16. Such a spin
  // would carry the ball on if just its velocity were stopped.
  ball->Body()->SetAngularVelocity({0, 0, -8 / ball->Radius()});  // rolling, not sliding
  Frame();
  const engine::Vector3 at = ball->transform().position();
  GameManagerBase::OnLevelCompleted.Raise();
  Frames(1.5f);
  // Unstopped, the ball would cover up to 12 units in the 1.5 s.
  EXPECT_LT((ball->transform().position() - at).magnitude(), 0.5f);
  EXPECT_FALSE(ball->IsDie());
}

// A ball handed over beyond the rim was never inside the fall volume, so only its depth tells it left the arena.
TEST_F(BallsTest, ABallThatFallsPastTheGroundDies) {
  // There is no ground in this test, so the ball falls from the start.
  BallRigidbody* ball = Rigid(40, 0);
  std::vector<BallBase*> died;
  on.On(BallBase::OnDie, [&](BallBase* b) { died.push_back(b); });
  ASSERT_TRUE(RunUntil([&] { return !died.empty(); }, 5));
  EXPECT_EQ(died, std::vector<BallBase*>{ball});
  // The death is noticed in the first frames below the limit, so the ball cannot be more than
  // slightly away from it; one unit is allowed for.
  EXPECT_LT(ball->transform().position().y, BallBase::k_LostDepth + 1);
  // The ball goes on being below the limit, which must not raise OnDie again.
  Frames(0.5f);
  EXPECT_EQ(died.size(), 1u) << "once";
}

// Hand-over ------------------------------------------------------------------------------------------------------

// Each shipped collector hands over its active candidate: the ball keeps its world size (candidate scale 1.5 times
// the character's), its mass matches that size, and it is bound to the character and coloured like it.
TEST_F(BallsTest, ACollectorHandsOverItsActiveBallAtItsWorldSize) {
  // Two characters, the player and one enemy, which matches the two balls counted at the end.
  GameConfig::Current().Levels = LevelsVariablesEditor({RangeIntValue(2)});
  crowd_test::LevelOptions options;
  options.spawnCircles = R"([{"Radius": 8, "AddAngle": 180}])";
  Arena* arena = SpawnLevel(options);
  Frame();
  std::vector<BallBase*> inited;
  on.On(BallBase::OnInited, [&](BallBase* b) { inited.push_back(b); });
  // The two scales differ, so a fixed size could not pass for both: the balls end at 1.5 * 1.6 =
  // 2.4 and 1.5 * 1.25 = 1.875.
  struct Case {
    CharacterGame* character;
    float scale;
  } cases[] = {{Player(*arena), 1.6f}, {Collectors(*arena, CharacterBase::eType::Enemy).at(0), 1.25f}};
  for (const Case& c : cases) {
    ASSERT_NE(c.character, nullptr);
    SCOPED_TRACE(c.character->name());
    engine::Transform& balls = *c.character->transform().Find("Balls");
    auto* ball = balls.Find("BallRigidbody")->gameObject().GetComponent<BallRigidbody>();
    auto* spare = balls.Find("BallCharacterController")->gameObject().GetComponent<BallCharacterController>();
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(spare, nullptr);
    c.character->transform().SetLocalScale(Vector3::one() * c.scale);
    // Read after the character was scaled, because that also moves the ball hanging below it.
    const Vector3 at = ball->transform().position();
    inited.clear();

    // The event at the end of the character's change into a ball; it sets off the whole hand-over
    // within this call.
    c.character->AnimationEvent(CharacterBase::k_ToBallCompleted);
    EXPECT_EQ(inited, std::vector<BallBase*>{ball});
    EXPECT_TRUE(ball->gameObject().activeInHierarchy());
    EXPECT_EQ(ball->transform().parent(), arena->CharactersParent());
    ExpectNear(ball->transform().position(), at, 1e-4f);
    const float size = 1.5f * c.scale;
    // The ball has left the scaled character, so the factor it used to inherit must now be in its
    // own local scale.
    ExpectNear(ball->transform().localScale(), Vector3::one() * size, 1e-5f);
    EXPECT_NEAR(ball->Mass(), size * size, 1e-3f) << "the mass of that size";
    EXPECT_EQ(ball->Character(), c.character);
    EXPECT_EQ(ball->TypeCharacter(), c.character->TypeCharacter());
    auto* body = ball->transform().Find("Jump/Root")->gameObject().GetComponent<engine::render::MeshRenderer>();
    EXPECT_EQ(body->material().color(), c.character->Skin()->MainColor());
    auto* trail = ball->transform().Find("Trail")->gameObject().GetComponent<engine::render::TrailRenderer>();
    EXPECT_NEAR(trail->widthMultiplier(), size - 0.05f, 1e-5f);
    EXPECT_FALSE(spare->gameObject().activeInHierarchy());
    // The candidate that was not active stays switched off and must not be bound to the character
    // either.
    EXPECT_FALSE(spare->Character());
  }
  // Different colours make the colour check above meaningful: a default shared by both balls could
  // not match both skins.
  EXPECT_NE(cases[0].character->Skin()->MainColor(), cases[1].character->Skin()->MainColor());
  Frames(0.5f);
  // The last ball in the list is the one of the second case, and the check inside the loop has
  // shown that it is a BallRigidbody. Its mass must stay that of scale 1.875 after half a second
  // of play.
  EXPECT_NEAR(static_cast<BallRigidbody*>(inited.back())->Mass(), 1.875f * 1.875f, 1e-3f);
  EXPECT_EQ(arena->Balls().size(), 2u);
}

}  // namespace balls_test
