// The capsule mover on Bullet sweeps: grounding, sliding, steps, never passing through things, hit reports.
#include "physics_test_support.h"

namespace physics_test {
namespace {

constexpr float k_Skin = 0.08f;  // the controller's default skin width

// Moves the controller once per frame, as a character's Update does.
void Walk(Runtime& rt, CharacterController* cc, const Vector3& perFrame, int frames) {
  for (int i = 0; i < frames; ++i) {
    rt.RunFrame(1.f / 60);
    cc->Move(perFrame);
  }
}

TEST_F(PhysicsTest, ControllerFallsOntoTheFloorAndStandsOnItGroundedAtSkinWidth) {
  Floor();
  for (float scale : {1.f, 2.f}) {
    CharacterController* cc = Character("Walker", {0, 3, 0});
    cc->transform().SetLocalScale({scale, scale, scale});
    Walk(rt, cc, {0, -0.05f, 0}, 5);
    EXPECT_FALSE(cc->isGrounded());
    EXPECT_NEAR(cc->velocity().y, -0.05f * 60, 1e-3f);
    Walk(rt, cc, {0, -0.05f, 0}, 120);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_EQ(cc->collisionFlags(), CollidedBelow);
    // Height 2 and the origin at the middle: the bottom is one height-unit down, and floats by the skin.
    EXPECT_NEAR(cc->transform().position().y, 1.f * scale + k_Skin, 5e-3f) << "scale " << scale;
    EXPECT_NEAR(cc->velocity().magnitude(), 0, 1e-3f);
    DestroyImmediate(&cc->gameObject());
  }
}

// The arena's ground is a wide flat cylinder: the controller stands and walks on its top as on a floor, and falls
// once past its rim.
TEST_F(PhysicsTest, ControllerStandsAndWalksOnAFlatCylinderAndFallsPastItsRim) {
  GameObject* ground = Object("Ground", {0, -0.5f, 0});
  ground->transform().SetLocalScale({20, 1, 20});
  ground->AddComponent<CylinderCollider>()->SetHeight(1);  // radius 10, top at y = 0
  CharacterController* cc = Character("Walker", {0, 3, 0});
  Walk(rt, cc, {0, -0.1f, 0}, 60);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(cc->transform().position().y, 1 + k_Skin, 5e-3f);
  Walk(rt, cc, {0.1f, -0.1f, 0}, 60);
  EXPECT_NEAR(cc->transform().position().x, 6, 1e-3f);
  EXPECT_NEAR(cc->transform().position().y, 1 + k_Skin, 5e-3f);
  EXPECT_TRUE(cc->isGrounded());
  Walk(rt, cc, {0.1f, -0.1f, 0}, 60);
  EXPECT_GT(cc->transform().position().x, 11.5f);
  EXPECT_LT(cc->transform().position().y, 0);
  EXPECT_FALSE(cc->isGrounded());
}

TEST_F(PhysicsTest, ControllerSlidesAlongAWallItIsPushedIntoAndNeverEntersIt) {
  Floor();
  Box("Wall", {2, 1, 0}, {1, 4, 40});  // its face at x = 1.5
  CharacterController* cc = Character("Walker", {0, 1 + k_Skin, 0});
  Walk(rt, cc, {0, -0.1f, 0}, 2);
  Walk(rt, cc, {0.1f, -0.1f, 0.1f}, 60);
  float face = 1.5f - cc->radius();
  EXPECT_LE(cc->transform().position().x, face - k_Skin + 1e-3f);
  EXPECT_GT(cc->transform().position().x, face - k_Skin - 0.01f);
  EXPECT_NEAR(cc->transform().position().z, 6, 0.05f);  // the sideways part of the push is kept
  EXPECT_EQ(cc->collisionFlags(), CollidedSides | CollidedBelow);
  EXPECT_NEAR(cc->transform().position().y, 1 + k_Skin, 5e-3f);
  // A single huge move is stopped by the wall too.
  cc->Move({50, 0, 0});
  EXPECT_LT(cc->transform().position().x, face);
}

TEST_F(PhysicsTest, ControllerCloserToAWallThanItsSkinStillSlidesAlongIt) {
  Box("Wall", {2, 1, 0}, {1, 4, 40});  // its face at x = 1.5
  CharacterController* cc = Character("Walker", {1.5f - 0.5f - 0.03f, 1, 0});
  cc->Move({0, 0, 1});
  EXPECT_NEAR(cc->transform().position().z, 1, 1e-3f);
  cc->Move({0.2f, 0, 1});
  EXPECT_NEAR(cc->transform().position().z, 2, 1e-3f);
  EXPECT_LE(cc->transform().position().x, 1.5f - 0.5f);
  cc->Move({-1, 0, 0});  // and leaves it freely
  EXPECT_NEAR(cc->transform().position().x, 1.5f - 0.5f - 0.03f - 1, 0.03f);
}

TEST_F(PhysicsTest, ControllerClimbsStepsUpToItsStepOffset) {
  struct Case {
    float step;
    bool climbs;
  };
  for (Case c : {Case{0.2f, true}, Case{0.6f, false}}) {
    GameObject* floor = Floor();
    GameObject* step = Box("Step", {3, c.step / 2, 0}, {2, c.step, 4});  // its near edge at x = 2
    CharacterController* cc = Character("Walker", {0, 1 + k_Skin, 0});
    Walk(rt, cc, {0, -0.1f, 0}, 2);
    Walk(rt, cc, {0.05f, -0.1f, 0}, 60);
    if (c.climbs) {
      EXPECT_GT(cc->transform().position().x, 2.5f);
      EXPECT_NEAR(cc->transform().position().y, c.step + 1 + k_Skin, 0.01f);
    } else {
      EXPECT_LT(cc->transform().position().x, 2 - cc->radius());
      EXPECT_NEAR(cc->transform().position().y, 1 + k_Skin, 0.01f);
    }
    EXPECT_TRUE(cc->isGrounded()) << "step " << c.step;
    for (GameObject* go : {floor, step, &cc->gameObject()}) DestroyImmediate(go);
  }
}

TEST_F(PhysicsTest, ControllerStopsAtBodiesAndControllersAndReportsWhatItHit) {
  Floor();
  GameObject* ball = Ball("Ball", {3, 0.5f, 0});
  CharacterController* other = Character("Other", {-3, 1 + k_Skin, 0});
  CharacterController* cc = Character("Walker", {0, 1 + k_Skin, 0});
  auto* log = cc->gameObject().AddComponent<EventLog>();
  Steps(5);  // the ball settles
  Walk(rt, cc, {0.1f, -0.1f, 0}, 40);
  EXPECT_LT(cc->transform().position().x + cc->radius(), 2.5f);
  EXPECT_GT(cc->transform().position().x + cc->radius(), 2.5f - k_Skin - 0.05f);
  EXPECT_NEAR(ball->transform().position().x, 3, 0.01f);  // Move stops at a body; it does not shove it

  auto hitOn = [&](const std::string& name) -> const ControllerColliderHit* {
    for (size_t i = 0; i < log->hits.size(); ++i)
      if (log->hitNames[i] == name) return &log->hits[i];
    return nullptr;
  };
  const ControllerColliderHit* ballHit = hitOn("Ball");
  ASSERT_NE(ballHit, nullptr);
  EXPECT_EQ(ballHit->rigidbody, Body(ball));
  EXPECT_EQ(ballHit->controller, cc);
  EXPECT_LT(ballHit->normal.x, -0.9f);  // facing the controller (the ball is lower, so it tilts up)
  EXPECT_GT(ballHit->normal.y, 0);
  EXPECT_NEAR(ballHit->point.x, 2.5f, 0.1f);
  EXPECT_NEAR(ballHit->moveDirection.x, 1, 1e-4f);
  EXPECT_NE(hitOn("Floor"), nullptr);
  // A Move that meets the ball on several of its slides still reports it once.
  auto ballHits = [&] { return std::count(log->hitNames.begin(), log->hitNames.end(), "Ball"); };
  auto before = ballHits();
  cc->Move({0.3f, -0.1f, 0.05f});
  EXPECT_EQ(ballHits(), before + 1);

  // Back the other way into another controller: it slides round it (it is a little off the line), never into it.
  for (int i = 0; i < 40; ++i) {
    Walk(rt, cc, {-0.2f, -0.1f, 0}, 1);
    Vector3 apart = cc->transform().position() - other->transform().position();
    ASSERT_GT(Vector3(apart.x, 0, apart.z).magnitude(), 2 * cc->radius() + k_Skin - 0.01f) << "frame " << i;
  }
  const ControllerColliderHit* otherHit = hitOn("Other");
  ASSERT_NE(otherHit, nullptr);
  EXPECT_EQ(otherHit->collider, other);
  EXPECT_EQ(otherHit->rigidbody, nullptr);
}

TEST_F(PhysicsTest, ControllerIgnoresWhatHangsBelowItButOthersDoNot) {
  CharacterController* cc = Character("Walker", {0, 0, 0});
  Object("Hitbox", {0.6f, 0, 0}, &cc->transform())->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
  GameObject* limb = Object("Limb", {-0.6f, 0, 0}, &cc->transform());
  limb->AddComponent<SphereCollider>()->SetRadius(0.3f);
  limb->AddComponent<Rigidbody>()->SetIsKinematic(true);
  cc->Move({2, 0, 0});
  EXPECT_NEAR(cc->transform().position().x, 2, 1e-4f);
  cc->Move({-2, 0, 0});
  EXPECT_NEAR(cc->transform().position().x, 0, 1e-4f);

  CharacterController* other = Character("Other", {4, 0, 0});
  other->Move({-4, 0, 0});
  EXPECT_GT(other->transform().position().x, 0.6f + 0.25f + other->radius());  // the hitbox stops it
}

TEST_F(PhysicsTest, ColliderGivenToAControllerLaterJoinsItAtTheNextStep) {
  CharacterController* cc = Character("Walker", {0, 0, 0});
  GameObject* hitbox = Box("Hitbox", {1.2f, 0, 0}, {0.5f, 0.5f, 0.5f});
  cc->Move({2, 0, 0});
  EXPECT_LT(cc->transform().position().x, 1.2f - 0.25f - cc->radius());  // a loose box stops it
  hitbox->transform().SetParent(&cc->transform());
  Steps(1);
  float x = cc->transform().position().x;
  cc->Move({2, 0, 0});
  EXPECT_NEAR(cc->transform().position().x, x + 2, 1e-4f);  // its own box goes along
}

TEST_F(PhysicsTest, ControllerIsPushedOutOfGeometryThatMovedIntoIt) {
  Floor();
  CharacterController* cc = Character("Walker", {0, 1 + k_Skin, 0});
  Walk(rt, cc, {0, -0.1f, 0}, 2);
  GameObject* crate = Box("Crate", {0.8f, 1, 0}, {1, 2, 1});  // overlaps the capsule by 0.2
  Steps(1);
  cc->Move({0, -0.1f, 0});
  float face = 0.3f - cc->radius();
  EXPECT_LE(cc->transform().position().x, face + 1e-3f);
  EXPECT_GT(cc->transform().position().x, face - 0.05f);
  EXPECT_TRUE(cc->isGrounded());
  (void)crate;
}

}  // namespace
}  // namespace physics_test
