// The ragdoll: kinematic limbs that follow the character while alive, a dynamic jointed body after death.
#include "physics_test_support.h"
#include "platform/anim/humanoid_pose.h"
#include "platform/anim/ragdoll.h"
#include "platform/physics/character_joint.h"

namespace physics_test {
namespace {

class RagdollTest : public PhysicsTest {
 protected:
  void SetUp() override {
    Floor();
    character = Object("Character", {0, 1.08f, 0});
    character->AddComponent<CharacterController>();
    pose = character->AddComponent<anim::HumanoidPose>();
    GameObject* skin = Object("Skin", {0, 1.08f, 0}, &character->transform());
    body = Object("Body", {0, 1.1f, 0}, &skin->transform());
    body->AddComponent<BoxCollider>()->SetSize({0.5f, 0.6f, 0.3f});
    head = Object("Head", {0, 1.6f, 0}, &body->transform());
    head->AddComponent<SphereCollider>()->SetRadius(0.15f);
    arm = Object("ArmLeft", {-0.35f, 1.35f, 0}, &skin->transform());  // beside the body, not below it
    auto* capsule = arm->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.08f);
    capsule->SetHeight(0.6f);
    capsule->SetCenter({0, -0.3f, 0});
    ragdoll = skin->AddComponent<anim::Ragdoll>();
  }
  GameObject *character, *body, *head, *arm;
  anim::HumanoidPose* pose;
  anim::Ragdoll* ragdoll;
};

TEST_F(RagdollTest, AliveLimbsAreKinematicAndFollowTheCharacter) {
  ASSERT_EQ(ragdoll->Rigidbodies().size(), 3u);
  for (Rigidbody* rb : ragdoll->Rigidbodies()) {
    EXPECT_TRUE(rb->isKinematic());
    // A living puppet's limbs touch nothing: the character's mover does its colliding.
    for (Collider* c : rb->gameObject().GetComponents<Collider>()) EXPECT_FALSE(c->enabled()) << rb->name();
  }
  EXPECT_EQ(world().Internal_JointCount(), 2);  // head to body, arm to the first limb
  Seconds(1);
  EXPECT_EQ(body->transform().position().y, 1.1f);
  EXPECT_EQ(arm->transform().position().y, 1.35f);
  // The character walks through its own limbs; its limbs move with it.
  character->GetComponent<CharacterController>()->Move({2, 0, 0});
  EXPECT_NEAR(character->transform().position().x, 2, 1e-4f);
  Steps(1);
  EXPECT_NEAR(Body(body)->position().x, 2, 1e-4f);
  EXPECT_FALSE(ragdoll->IsDead());
}

TEST_F(RagdollTest, DeathMakesTheLimbsDynamicTakesThemFromThePoseAndPushesThem) {
  Steps(2);
  float neck = Vector3::Distance(head->transform().position(), body->transform().position());
  ragdoll->SetDead({0, 0, 3}, ForceMode::VelocityChange);
  EXPECT_TRUE(ragdoll->IsDead());
  EXPECT_FALSE(pose->enabled());
  for (Rigidbody* rb : ragdoll->Rigidbodies())
    for (Collider* c : rb->gameObject().GetComponents<Collider>()) EXPECT_TRUE(c->enabled()) << rb->name();
  for (Rigidbody* rb : ragdoll->Rigidbodies()) {
    EXPECT_FALSE(rb->isKinematic());
    EXPECT_NEAR(rb->velocity().z, 3, 1e-4f);
  }
  Seconds(2);
  for (GameObject* limb : {body, head, arm}) {
    EXPECT_LT(limb->transform().position().y, 0.8f) << limb->name();  // down on the floor
    EXPECT_GT(limb->transform().position().y, 0.f) << limb->name();   // not through it
    EXPECT_GT(limb->transform().position().z, 0.5f) << limb->name();  // carried by the push
  }
  // The neck joint held the head on.
  EXPECT_NEAR(Vector3::Distance(head->transform().position(), body->transform().position()), neck, 0.1f);
  ragdoll->SetDead({0, 0, 30}, ForceMode::VelocityChange);  // dead once
  for (Rigidbody* rb : ragdoll->Rigidbodies()) EXPECT_LT(rb->velocity().z, 3);
}

TEST_F(RagdollTest, DestroyingTheCharacterLeavesNoBodyOrJointBehind) {
  ragdoll->SetDead({0, 0, 1}, ForceMode::Impulse);
  Steps(5);
  DestroyImmediate(character);
  EXPECT_EQ(world().Internal_JointCount(), 0);
  EXPECT_EQ(world().Internal_ObjectCount(), 1);  // the floor
  Steps(2);
}

}  // namespace
}  // namespace physics_test
