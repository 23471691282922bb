// Rigid bodies on real Bullet: gravity and landing, force modes, drag, constraints, kinematic bodies, teleports,
// scale following, and bodies leaving the world.
#include "physics_test_support.h"
#include "platform/physics/character_joint.h"

namespace physics_test {
namespace {

// Runs bodies through whole frames and compares where they end up with values worked out by hand,
// mostly from the step length and the number of steps. This constant must equal the frame time
// used by Steps, or the expected speeds and drops no longer match. Exact comparisons mark what
// must not change at all, such as a frozen axis or a sleeping body, and tolerances cover what the
// solver computes. Many tests change a transform or component between steps and then check that
// the body took the change over.
constexpr float k_Dt = 0.02f;

TEST_F(PhysicsTest, FallingSphereFallsOneStepAtATimeAndComesToRestOnStaticBox) {
  Floor();
  GameObject* ball = Ball("Ball", {0, 3, 0});
  Steps(10);
  // Bullet integrates v += g dt, then x += v dt: after n steps the drop is g dt^2 n(n+1)/2.
  EXPECT_NEAR(ball->transform().position().y, 3.f - 9.81f * k_Dt * k_Dt * 55.f, 1e-4f);
  EXPECT_NEAR(Body(ball)->velocity().y, -9.81f * k_Dt * 10, 1e-4f);
  // The remaining fall takes well under a second, so the rest of the time is for settling with the
  // centre one radius above the floor.
  Seconds(2);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(Body(ball)->velocity().magnitude(), 0, 0.05f);
  EXPECT_EQ(Body(ball)->position(), ball->transform().position());
}

struct ModeCase {
  ForceMode mode;
  bool torque;
  float expected;  // change of speed about or along x after one step, for an input of 10 on a 2 kg ball
};

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ModeCase> {};

// Speed is read after one step and again after three more. A force that lingered would show in the
// second reading: Force gives 10 / 2 * 0.02 = 0.1, but 0.4 if it were applied in all four steps.
TEST_P(ForceModeTest, ChangesVelocityByItsRuleOnceAndDoesNotLinger) {
  const ModeCase& c = GetParam();
  GameObject* ball = Ball("Ball", {0, 5, 0}, 0.5f, 2);
  Rigidbody* rb = Body(ball);
  rb->SetUseGravity(false);
  // Angular drag would eat into the spin over the four steps and spoil the torque cases.
  rb->SetAngularDrag(0);
  if (c.torque) {
    rb->AddTorque({10, 0, 0}, c.mode);
  } else {
    rb->AddForce({10, 0, 0}, c.mode);
  }
  Steps(1);
  float got = c.torque ? rb->angularVelocity().x : rb->velocity().x;
  // The tolerance is relative because the expected values run from 0.1 to 50.
  EXPECT_NEAR(got, c.expected, c.expected * 1e-3f);
  Steps(3);
  EXPECT_NEAR(c.torque ? rb->angularVelocity().x : rb->velocity().x, c.expected, c.expected * 1e-3f);
}

// A 2 kg ball of radius 0.5 has the inertia 0.4 m r^2 = 0.2 about every axis.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModeTest,
    ::testing::Values(ModeCase{ForceMode::Force, false, 10.f / 2 * k_Dt}, ModeCase{ForceMode::Acceleration, false, 10.f * k_Dt},
                      ModeCase{ForceMode::Impulse, false, 10.f / 2}, ModeCase{ForceMode::VelocityChange, false, 10.f},
                      ModeCase{ForceMode::Force, true, 10.f / 0.2f * k_Dt}, ModeCase{ForceMode::Acceleration, true, 10.f * k_Dt},
                      ModeCase{ForceMode::Impulse, true, 10.f / 0.2f}, ModeCase{ForceMode::VelocityChange, true, 10.f}));

TEST_F(PhysicsTest, DragDividesSpeedByOnePlusDragTimesStepEachStep) {
  for (float drag : {0.f, 1.f, 5.f}) {
    GameObject* ball = Ball("Ball", {drag * 10, 5, 0});
    Rigidbody* rb = Body(ball);
    rb->SetUseGravity(false);
    rb->SetDrag(drag);
    rb->SetVelocity({10, 0, 0});
    Steps(25);
    // With drag 1 the speed falls from 10 to about 6.1 after 25 steps, with drag 5 to about 0.92,
    // and with drag 0 it stays at 10.
    EXPECT_NEAR(rb->velocity().x, 10.f * std::pow(1.f + drag * k_Dt, -25.f), 1e-3f) << "drag " << drag;
    DestroyImmediate(ball);
  }
}

TEST_F(PhysicsTest, FrozenAxesNeitherTurnNorMove) {
  struct Case {
    int constraints;
    Vector3 torque;
    bool spins;
  };
  for (Case c : {Case{FreezeRotation, {0, 5, 0}, false}, Case{FreezeRotationY, {0, 5, 0}, false},
                 Case{FreezeRotationY, {5, 0, 0}, true}, Case{FreezeNone, {0, 5, 0}, true}}) {
    GameObject* box = Object("Box", {0, 5, 0});
    box->AddComponent<BoxCollider>();
    Rigidbody* rb = box->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetConstraints(c.constraints);
    // VelocityChange sets the spin to 5 radians a second whatever the box's inertia. Ten steps
    // then turn a free box by about 57 degrees, well past the bound of 10.
    rb->AddTorque(c.torque, ForceMode::VelocityChange);
    Steps(10);
    float turned = Quaternion::Angle(Quaternion::identity(), box->transform().rotation());
    if (c.spins) {
      EXPECT_GT(turned, 10.f) << c.constraints;
    } else {
      // Compared exactly, since even a trace of spin about a frozen axis would add up over a long
      // run.
      EXPECT_EQ(box->transform().rotation(), Quaternion::identity()) << c.constraints;
      EXPECT_EQ(rb->angularVelocity(), Vector3::zero()) << c.constraints;
    }
    DestroyImmediate(box);
  }
  // A frozen height holds against gravity and against a push.
  GameObject* ball = Ball("Ball", {0, 5, 0});
  Body(ball)->SetConstraints(FreezePositionY | FreezeRotation);
  // On this 1 kg ball the push would give 40 upwards, which the frozen axis must swallow, and 3
  // along x, which carries it about 0.6 in ten steps.
  Body(ball)->AddForce({3, 40, 0}, ForceMode::Impulse);
  Steps(10);
  EXPECT_EQ(ball->transform().position().y, 5.f);
  EXPECT_GT(ball->transform().position().x, 0.5f);
}

TEST_F(PhysicsTest, RollingOnFrictionTurnsABallUnlessItsRotationIsFrozen) {
  Floor();
  GameObject* free = Ball("Free", {-3, 0.5f, 0});
  GameObject* frozen = Ball("Frozen", {3, 0.5f, 0});
  Body(frozen)->SetConstraints(FreezeRotation);
  // Both balls start out sliding without spin, so whatever turn the free one gains comes from
  // friction with the floor.
  Body(free)->SetVelocity({0, 0, 4});
  Body(frozen)->SetVelocity({0, 0, 4});
  Seconds(1);
  EXPECT_GT(Quaternion::Angle(Quaternion::identity(), free->transform().rotation()), 30.f);
  EXPECT_EQ(frozen->transform().rotation(), Quaternion::identity());
  EXPECT_GT(frozen->transform().position().z, 1.f);
}

TEST_F(PhysicsTest, NestedDynamicBodiesEachMoveByTheirOwnMotionOnly) {
  GameObject* outer = Ball("Outer", {0, 10, 0});
  GameObject* inner = Ball("Inner", {3, 10, 0});
  // The inner ball keeps its world position here, so both start level at y = 10.
  inner->transform().SetParent(&outer->transform());
  Body(outer)->SetVelocity({1, 0, 0});
  Steps(10);
  // 55 is 10 * 11 / 2, which makes the drop about 0.216. If the parent's motion were added to the
  // inner ball's own, it would drop twice that and drift to x = 3.2.
  float fall = 9.81f * k_Dt * k_Dt * 55.f;
  EXPECT_NEAR(outer->transform().position().y, 10 - fall, 1e-4f);
  EXPECT_NEAR(inner->transform().position().y, 10 - fall, 1e-4f);  // not carried by the outer body as well
  EXPECT_NEAR(outer->transform().position().x, 10 * k_Dt, 1e-4f);
  EXPECT_NEAR(inner->transform().position().x, 3, 1e-4f);
}

TEST_F(PhysicsTest, TransformSetByCodeTeleportsADynamicBodyAndKeepsItsVelocity) {
  GameObject* ball = Ball("Ball", {0, 0, 0});
  Body(ball)->SetUseGravity(false);
  Body(ball)->SetVelocity({1, 0, 0});
  Steps(5);
  // Only the position is written. The next step continues from there at the old speed, which gives
  // x = 10.02.
  ball->transform().SetPosition({10, 10, 10});
  Steps(1);
  EXPECT_NEAR(ball->transform().position().x, 10 + k_Dt, 1e-5f);
  EXPECT_EQ(ball->transform().position().y, 10.f);
  EXPECT_EQ(Body(ball)->velocity(), Vector3(1, 0, 0));
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndMovePositionShovesWhatItMeets) {
  Floor();
  GameObject* pusher = Box("Pusher", {-3, 0.5f, 0}, {1, 1, 1});
  Rigidbody* kin = pusher->AddComponent<Rigidbody>();
  kin->SetIsKinematic(true);
  GameObject* ball = Ball("Ball", {0, 0.5f, 0});
  Steps(5);
  EXPECT_EQ(pusher->transform().position(), Vector3(-3, 0.5f, 0));  // gravity does not move it

  pusher->transform().SetPosition({-3, 0.5f, 5});  // a teleport: no velocity
  Steps(1);
  EXPECT_EQ(kin->position(), Vector3(-3, 0.5f, 5));
  EXPECT_EQ(kin->velocity(), Vector3::zero());

  // Teleports back into line with the ball, with the front face at x = -1.5 and the ball's near
  // side at -0.5, so the first moves meet nothing.
  pusher->transform().SetPosition({-2, 0.5f, 0});
  for (int i = 1; i <= 50; ++i) {
    // Unlike a teleport, this gives the body a velocity for the step: 0.05 in 0.02 seconds is 2.5.
    // After 50 moves the centre is at 0.5 and the front face at 1, so the ball's centre must be
    // beyond 1.
    kin->MovePosition({-2 + 0.05f * i, 0.5f, 0});
    Steps(1);
    if (i == 1) {
      EXPECT_NEAR(kin->velocity().x, 0.05f / k_Dt, 1e-3f);
    }
  }
  EXPECT_NEAR(pusher->transform().position().x, 0.5f, 1e-5f);
  EXPECT_GT(ball->transform().position().x, 1.f);  // pushed ahead, not passed through
}

// A kinematic body without colliders (a living ragdoll's limb) meets nothing, yet still anchors what is jointed to
// it wherever code puts it, and reports the velocity of its MovePosition.
TEST_F(PhysicsTest, KinematicBodyWithoutCollidersAnchorsAJointAndReportsItsMoves) {
  GameObject* anchor = Object("Anchor", {0, 5, 0});
  Rigidbody* a = anchor->AddComponent<Rigidbody>();
  a->SetIsKinematic(true);
  // A body counts as an object in the world even with no collider to give it a shape.
  EXPECT_EQ(world().Internal_ObjectCount(), 1);
  Seconds(3);  // long at rest
  GameObject* ball = Ball("Ball", {0, 4, 0}, 0.2f);
  // Drag damps the swing, so the ball has settled under the anchor by the time it is measured.
  Body(ball)->SetDrag(5);
  auto* joint = ball->AddComponent<CharacterJoint>();
  // The anchor is in the ball's own space: one above its centre at y = 4 is y = 5, right at the
  // kinematic body.
  joint->SetAnchor({0, 1, 0});
  joint->SetConnectedBody(a);
  ASSERT_TRUE(joint->IsFormed());
  Seconds(1);
  EXPECT_NEAR(ball->transform().position().y, 4, 0.05f);  // hangs from it
  anchor->transform().SetPosition({2, 5, 0});
  Seconds(3);
  EXPECT_NEAR(ball->transform().position().x, 2, 0.1f);  // dragged along
  a->MovePosition({2.1f, 5, 0});
  Steps(1);
  EXPECT_NEAR(a->velocity().x, 0.1f / 0.02f, 1e-2f);
  // A move lasts for one step. With no new MovePosition the reported velocity must drop back to
  // zero.
  Steps(1);
  EXPECT_NEAR(a->velocity().magnitude(), 0, 1e-4f);
}

TEST_F(PhysicsTest, SleepingBodyStaysPutUntilWokenOrItsGroundMovesAway) {
  GameObject* hanging = Ball("Hanging", {5, 5, 0});
  // Put to sleep before its first step, the ball hangs in mid-air because gravity does not act on
  // it until it is woken.
  Body(hanging)->Sleep();
  EXPECT_TRUE(Body(hanging)->IsSleeping());
  Steps(10);
  EXPECT_EQ(hanging->transform().position().y, 5.f);
  Body(hanging)->WakeUp();
  Steps(10);
  EXPECT_LT(hanging->transform().position().y, 4.9f);

  GameObject* floor = Floor();
  GameObject* resting = Ball("Resting", {0, 0.5f, 0});
  Steps(10);
  Body(resting)->Sleep();
  // Nothing touches the sleeping ball directly, so losing its support has to wake it. The floor's
  // top drops to y = -2.5, and the ball comes to rest at -2.
  floor->transform().SetPosition({0, -3, 0});
  Seconds(1);
  EXPECT_NEAR(resting->transform().position().y, -2, 0.02f);  // fell onto the lowered floor
}

TEST_F(PhysicsTest, CollidersFollowTheWorldScaleOfTheirObject) {
  GameObject* ground = Box("Ground", {0, -0.5f, 0}, {1, 1, 1});
  // A box of size 1 scaled by 4 reaches x = 2, so the ray at 1.5 hits. Scaled by 2 it reaches only
  // x = 1, and the same ray misses while the one at 0.9 still hits.
  ground->transform().SetLocalScale({4, 1, 4});
  RaycastHit hit;
  Steps(1);
  EXPECT_TRUE(world().Raycast({1.5f, 5, 0}, Vector3::down(), hit));
  ground->transform().SetLocalScale({2, 1, 2});
  Steps(1);
  EXPECT_FALSE(world().Raycast({1.5f, 5, 0}, Vector3::down(), hit));
  EXPECT_TRUE(world().Raycast({0.9f, 5, 0}, Vector3::down(), hit));

  // A ball grown by its parent's scale rests on its bigger radius; the ground it lands on grew after it was made.
  ground->transform().SetLocalScale({10, 1, 10});
  GameObject* holder = Object("Holder", {3, 4, 0});
  holder->transform().SetLocalScale({2, 2, 2});
  GameObject* ball = Ball("Ball", {3, 4, 0});
  // Passing false keeps the local values instead of the world ones, so the holder's scale doubles
  // the radius from 0.5 to 1.
  ball->transform().SetParent(&holder->transform(), false);
  // Without this the old position would count as local and put the ball at (9, 12, 0), past the
  // ground's edge at x = 5.
  ball->transform().SetLocalPosition(Vector3::zero());
  Seconds(2);
  EXPECT_NEAR(ball->transform().position().y, 1.f, 0.02f);
}

TEST_F(PhysicsTest, ColliderMovedUnderABodyBecomesPartOfIt) {
  GameObject* ball = Ball("Ball", {0, 5, 0});
  GameObject* fin = Box("Fin", {1, 5, 0}, {1, 0.2f, 0.2f});
  Steps(5);
  EXPECT_EQ(fin->transform().position().y, 5.f);
  fin->transform().SetParent(&ball->transform());
  // Measured after the change of parent, because the ball has already fallen for five steps while
  // the fin stood still as a static box.
  float above = fin->transform().position().y - ball->transform().position().y;
  Steps(5);
  // The bound also shows that the ball kept its speed: going on from it, five steps drop the fin
  // by about 0.16, but starting from rest by only 0.06.
  EXPECT_LT(fin->transform().position().y, 4.9f);
  EXPECT_NEAR(fin->transform().position().y - ball->transform().position().y, above, 1e-4f);
  EXPECT_EQ(world().Internal_ObjectCount(), 1);  // one compound body
}

TEST_F(PhysicsTest, ComponentsLeaveTheWorldWhenDisabledDeactivatedOrDestroyed) {
  GameObject* ball = Ball("Ball", {0, 5, 0});
  GameObject* wall = Box("Wall", {5, 0, 0}, {1, 1, 1});
  // The counts are read without running a frame, so enabling, disabling and activating must take
  // effect at once.
  EXPECT_EQ(world().Internal_ObjectCount(), 2);
  wall->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(world().Internal_ObjectCount(), 1);
  wall->GetComponent<BoxCollider>()->SetEnabled(true);
  ball->SetActive(false);
  EXPECT_EQ(world().Internal_ObjectCount(), 1);
  ball->SetActive(true);
  EXPECT_EQ(world().Internal_ObjectCount(), 2);

  // Without its body the ball's collider stays in the world as a static one: it stops falling.
  Body(ball)->SetEnabled(false);
  EXPECT_EQ(world().Internal_ObjectCount(), 2);
  float y = ball->transform().position().y;
  Steps(5);
  EXPECT_EQ(ball->transform().position().y, y);
  RaycastHit hit;
  EXPECT_TRUE(world().Raycast({0, 10, 0}, Vector3::down(), hit));
  // The static collider has to become part of a dynamic body again, which shows when it resumes
  // falling.
  Body(ball)->SetEnabled(true);
  Steps(5);
  EXPECT_LT(ball->transform().position().y, y);

  Destroy(ball);
  // Destroy gets a frame to take effect before the count, while DestroyImmediate must have removed
  // the wall by the time it returns.
  Steps(1);
  DestroyImmediate(wall);
  EXPECT_EQ(world().Internal_ObjectCount(), 0);
}

}  // namespace
}  // namespace physics_test
