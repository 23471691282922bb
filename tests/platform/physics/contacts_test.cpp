// Collision and trigger callbacks: enter, stay and exit with contact data; triggers once per pair of colliders;
// exits when a side is disabled, deactivated or destroyed; handlers that take the scene apart.
#include "physics_test_support.h"

namespace physics_test {
namespace {

// Pushes its body along x every step, so two balls pressed together keep touching.
struct Press : Component {
  float force = 0;
  void FixedUpdate() override { GetComponent<Rigidbody>()->AddForce({force, 0, 0}); }
};

TEST_F(PhysicsTest, TwoBallsThatMeetReportEnterStayExitWithContactsSeenFromEachSide) {
  GameObject* a = Ball("A", {-2, 0, 0});
  GameObject* b = Ball("B", {2, 0, 0});
  for (GameObject* go : {a, b}) Body(go)->SetUseGravity(false);
  Body(a)->SetVelocity({5, 0, 0});
  Body(b)->SetVelocity({-5, 0, 0});
  auto* logA = a->AddComponent<EventLog>();
  auto* logB = b->AddComponent<EventLog>();
  for (int i = 0; i < 100 && logA->events.empty(); ++i) Steps(1);
  // Once they have met (and stopped dead: no bounce), they are held together, then pulled apart.
  a->AddComponent<Press>()->force = 20;
  b->AddComponent<Press>()->force = -20;
  Seconds(0.5f);
  a->GetComponent<Press>()->SetEnabled(false);
  b->GetComponent<Press>()->SetEnabled(false);
  Body(a)->SetVelocity({-3, 0, 0});
  Body(b)->SetVelocity({3, 0, 0});
  Seconds(0.5f);

  EXPECT_EQ(logA->squeezed(), (std::vector<std::string>{"Enter:B", "Stay:B", "Exit:B"}));
  EXPECT_EQ(logB->squeezed(), (std::vector<std::string>{"Enter:A", "Stay:A", "Exit:A"}));
  EXPECT_EQ(logA->count("Enter:B"), 1u);
  EXPECT_GT(logA->count("Stay:B"), 20u);
  const EventLog::Contact& enterA = logA->collisions.front();
  const EventLog::Contact& enterB = logB->collisions.front();
  ASSERT_FALSE(enterA.contacts.empty());
  ASSERT_FALSE(enterB.contacts.empty());
  EXPECT_NEAR(enterA.contacts[0].normal.x, -1, 1e-3f);  // from B towards A
  EXPECT_NEAR(enterB.contacts[0].normal.x, 1, 1e-3f);
  EXPECT_NEAR(enterA.contacts[0].point.x, 0, 0.1f);
  EXPECT_NEAR(enterA.relativeVelocity.x, -10, 1e-3f);  // the other's velocity minus this one's, before impact
  EXPECT_NEAR(enterB.relativeVelocity.x, 10, 1e-3f);
  EXPECT_NEAR(enterA.impulse.x, -5, 0.1f);  // a 1 kg ball at 5 stopped dead, pushed back the way it came
  EXPECT_NEAR(enterB.impulse.x, 5, 0.1f);
  EXPECT_TRUE(enterA.otherHasBody);
}

TEST_F(PhysicsTest, OnlyPairsWithADynamicBodyReportCollisions) {
  Floor();
  GameObject* ball = Ball("Ball", {0, 0.5f, 0});
  GameObject* crate = Box("Crate", {3, 0.5f, 0}, {1, 1, 1});
  crate->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* floorLog = GameObject::Create("unused")->AddComponent<EventLog>();  // not on any pair's objects
  auto* ballLog = ball->AddComponent<EventLog>();
  auto* crateLog = crate->AddComponent<EventLog>();
  Steps(10);
  EXPECT_EQ(ballLog->squeezed(), (std::vector<std::string>{"Enter:Floor", "Stay:Floor"}));
  EXPECT_TRUE(crateLog->events.empty());  // kinematic on static: nothing to tell
  EXPECT_TRUE(floorLog->events.empty());
}

// A body made of two colliders on child objects passes through a static trigger volume.
TEST_F(PhysicsTest, TriggerReportsEachColliderOnceAndListenersOnTheBodyObjectHearToo) {
  GameObject* volume = Box("Volume", {0, 0, 0}, {2, 2, 2});
  volume->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* volumeLog = volume->AddComponent<EventLog>();
  GameObject* body = Object("Body", {-4, 0, 0});
  for (float z : {-0.3f, 0.3f}) Object(z < 0 ? "Left" : "Right", {-4, 0, z}, &body->transform())
                                    ->AddComponent<SphereCollider>()->SetRadius(0.25f);
  Rigidbody* rb = body->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetVelocity({4, 0, 0});
  auto* bodyLog = body->AddComponent<EventLog>();
  Seconds(2.5f);

  EXPECT_EQ(volumeLog->count("TriggerEnter:Left"), 1u);
  EXPECT_EQ(volumeLog->count("TriggerEnter:Right"), 1u);
  EXPECT_EQ(volumeLog->count("TriggerExit:Left"), 1u);
  EXPECT_EQ(volumeLog->count("TriggerExit:Right"), 1u);
  EXPECT_EQ(volumeLog->events.size(), 4u);
  EXPECT_EQ(bodyLog->count("TriggerEnter:Volume"), 2u);  // once per pair: Left-Volume and Right-Volume
  EXPECT_EQ(bodyLog->count("TriggerExit:Volume"), 2u);
  EXPECT_GT(body->transform().position().x, 4);  // a trigger does not push
}

TEST_F(PhysicsTest, StaticTriggerMeetsMovingThingsOnly) {
  GameObject* volume = Box("Volume", {0, 0, 0}, {4, 4, 4});
  volume->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* log = volume->AddComponent<EventLog>();
  Box("StaticCrate", {0, 0, 0}, {1, 1, 1});
  Character("Walker", {0, 0, 0});
  GameObject* kin = Box("KinematicCrate", {1, 0, 0}, {1, 1, 1});
  kin->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Steps(2);
  std::vector<std::string> got = log->events;
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"TriggerEnter:KinematicCrate", "TriggerEnter:Walker"}));
}

TEST_F(PhysicsTest, TriggerEntersOnOverlapNotOnANearMiss) {
  for (float gap : {0.01f, -0.01f}) {
    GameObject* volume = Box("Volume", {0, 0, 0}, {2, 2, 2});
    volume->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto* log = volume->AddComponent<EventLog>();
    GameObject* guest = Object("Guest", {1 + 0.5f + gap, 0, 0});
    guest->AddComponent<CapsuleCollider>()->SetRadius(0.5f);
    guest->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Steps(3);
    EXPECT_EQ(log->events.size(), gap < 0 ? 1u : 0u) << "gap " << gap;
    DestroyImmediate(volume);
    DestroyImmediate(guest);
  }
}

// Against a wide ground (a flat cylinder or box top) and inside a wide volume, where the overlap is settled from
// where the shapes stand rather than by GJK.
TEST_F(PhysicsTest, TriggerMeetsAWideGroundOnlyOnOverlapAndStaysInsideAWideVolume) {
  for (bool cylinder : {true, false})
    for (float gap : {0.01f, -0.01f}) {
      GameObject* ground = Object("Ground", {0, -0.5f, 0});
      if (cylinder) {
        ground->transform().SetLocalScale({20, 1, 20});
        ground->AddComponent<CylinderCollider>()->SetHeight(1);
      } else {
        ground->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
      }
      GameObject* guest = Object("Guest", {3, 1 + gap, 2});
      guest->AddComponent<CapsuleCollider>()->SetIsTrigger(true);
      guest->AddComponent<Rigidbody>()->SetIsKinematic(true);
      auto* log = guest->AddComponent<EventLog>();
      Steps(3);
      EXPECT_EQ(log->events.size(), gap < 0 ? 1u : 0u) << (cylinder ? "cylinder" : "box") << " gap " << gap;
      DestroyImmediate(ground);
      DestroyImmediate(guest);
    }

  GameObject* volume = Object("Volume", {0, 2, 0});
  volume->transform().SetLocalScale({30, 8, 30});
  auto* shape = volume->AddComponent<CylinderCollider>();
  shape->SetHeight(1);
  shape->SetIsTrigger(true);
  auto* log = volume->AddComponent<EventLog>();
  CharacterController* walker = Character("Walker", {0, 1, 0});
  for (int i = 0; i < 100; ++i) {
    walker->Move({0.1f, 0, 0});
    Steps(1);
  }
  EXPECT_EQ(log->events, (std::vector<std::string>{"TriggerEnter:Walker"}));  // ten units on, still inside
  for (int i = 0; i < 60; ++i) {
    walker->Move({0.1f, 0, 0});
    Steps(1);
  }
  EXPECT_EQ(log->events, (std::vector<std::string>{"TriggerEnter:Walker", "TriggerExit:Walker"}));
}

// A crowd member stands still for the whole crowd phase: whatever comes to it, or wherever code puts it, is seen.
TEST_F(PhysicsTest, TriggersAtRestAreSeenWhereCodeOrTheirParentPutsThem) {
  GameObject* volume = Box("Volume", {0, 0, 0}, {2, 2, 2});
  volume->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* log = volume->AddComponent<EventLog>();
  GameObject* holder = Object("Holder", {5, 0, 0});
  GameObject* guest = Object("Guest", {5, 0, 0}, &holder->transform());
  guest->AddComponent<CapsuleCollider>()->SetIsTrigger(true);
  guest->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Seconds(3);  // long past the time a body at rest is put to sleep
  EXPECT_TRUE(log->events.empty());
  holder->transform().SetPosition({0, 0, 0});
  Steps(1);
  Seconds(3);
  EXPECT_EQ(log->events, (std::vector<std::string>{"TriggerEnter:Guest"}));
  volume->transform().SetPosition({0, 10, 0});
  Steps(1);
  EXPECT_EQ(log->events, (std::vector<std::string>{"TriggerEnter:Guest", "TriggerExit:Guest"}));
  guest->GetComponent<CapsuleCollider>()->SetCenter({0, 10, 0});  // its shape moves into the volume
  Steps(1);
  EXPECT_EQ(log->count("TriggerEnter:Guest"), 2u);
}

// Handlers draw random numbers and take crowd members first come first served, so a step's events come in an order
// of the scene's own: by the colliders' creation, whatever order the broadphase found the pairs in.
TEST_F(PhysicsTest, AStepsEventsComeInTheOrderTheCollidersWereCreated) {
  std::vector<std::string> enters, exits;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "Guest" + std::to_string(i);
    GameObject* guest = Object(name, {float((i * 5) % 8) - 3.5f, 0, float((i * 3) % 8) - 3.5f});
    guest->AddComponent<SphereCollider>()->SetRadius(0.3f);
    guest->AddComponent<Rigidbody>()->SetIsKinematic(true);
    enters.push_back("TriggerEnter:" + name);
    exits.push_back("TriggerExit:" + name);
  }
  GameObject* volume = Box("Volume", {0, 0, 0}, {10, 2, 10});
  volume->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* log = volume->AddComponent<EventLog>();
  Steps(1);
  EXPECT_EQ(log->events, enters);
  volume->transform().SetPosition({0, 10, 0});
  Steps(1);
  log->events.erase(log->events.begin(), log->events.begin() + 8);
  EXPECT_EQ(log->events, exits);
}

enum class Removal { Deactivate, DeactivateParent, DisableCollider, Destroy, DestroyImmediate };

class TriggerRemovalTest : public PhysicsTest, public ::testing::WithParamInterface<Removal> {};

TEST_P(TriggerRemovalTest, TakingEitherSideAwaySendsTheExitOnce) {
  for (bool removeTrigger : {false, true}) {
    Ref<GameObject> parent = Object("Parent", {0, 0, 0});
    GameObject* volume = Box("Volume", {0, 0, 0}, {2, 2, 2});
    volume->GetComponent<BoxCollider>()->SetIsTrigger(true);
    GameObject* guest = Box("Guest", {0, 0, 0}, {1, 1, 1});
    guest->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Ref<GameObject> gone = removeTrigger ? volume : guest;
    Ref<GameObject> stays = removeTrigger ? guest : volume;
    gone->transform().SetParent(&parent->transform());
    auto* log = stays->AddComponent<EventLog>();
    const std::string name = gone->name();
    Steps(1);
    ASSERT_EQ(log->events.size(), 1u);
    switch (GetParam()) {
      case Removal::Deactivate: gone->SetActive(false); break;
      case Removal::DeactivateParent: parent->SetActive(false); break;
      case Removal::DisableCollider: gone->GetComponent<BoxCollider>()->SetEnabled(false); break;
      case Removal::Destroy: Destroy(gone.Get()); break;
      case Removal::DestroyImmediate: DestroyImmediate(gone.Get()); break;
    }
    Steps(3);
    EXPECT_EQ(log->events, (std::vector<std::string>{"TriggerEnter:" + name, "TriggerExit:" + name}))
        << (removeTrigger ? "trigger removed" : "guest removed");
    for (const Ref<GameObject>& go : {parent, stays})
      if (go) DestroyImmediate(go.Get());
    EXPECT_EQ(world().Internal_ObjectCount(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Removals, TriggerRemovalTest,
                         ::testing::Values(Removal::Deactivate, Removal::DeactivateParent, Removal::DisableCollider,
                                           Removal::Destroy, Removal::DestroyImmediate));

// The collector's pickup: its trigger takes every crowd member it touches, in the handler.
TEST_F(PhysicsTest, HandlerThatDestroysOrDeactivatesTheOtherSideKeepsTheRestOfTheStepSound) {
  for (bool destroy : {false, true}) {
    GameObject* collector = Object("Collector", {0, 0, 0});
    collector->AddComponent<SphereCollider>()->SetIsTrigger(true);
    collector->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* collectorLog = collector->AddComponent<EventLog>();
    std::vector<EventLog*> crowdLogs;
    for (int i = 0; i < 3; ++i) {
      GameObject* member = Object("Member" + std::to_string(i), {0.2f * float(i), 0, 0});
      member->AddComponent<CapsuleCollider>()->SetIsTrigger(true);
      crowdLogs.push_back(member->AddComponent<EventLog>());
    }
    collectorLog->onTriggerEnter = [destroy](Collider& other) {
      if (destroy) {
        DestroyImmediate(&other.gameObject());
      } else {
        other.gameObject().SetActive(false);
      }
    };
    Steps(3);
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) {
      expected.push_back("TriggerEnter:Member" + std::to_string(i));
      expected.push_back("TriggerExit:Member" + std::to_string(i));
    }
    EXPECT_EQ(collectorLog->events, expected) << (destroy ? "destroyed" : "deactivated");
    if (!destroy) {
      // A member created before the collector heard the enter first; none hears anything once it is gone.
      for (EventLog* log : crowdLogs) EXPECT_LE(log->events.size(), 1u);
    }
    DestroyImmediate(collector);
    if (!destroy)
      for (EventLog* log : crowdLogs) DestroyImmediate(&log->gameObject());
    EXPECT_EQ(world().Internal_ObjectCount(), 0);
  }
}

struct Destroyer : Component, PhysicsListener {
  static inline int s_Calls = 0;
  void OnCollisionEnter(const Collision& c) override {
    ++s_Calls;
    DestroyImmediate(c.gameObject);
    DestroyImmediate(&gameObject());
  }
};

TEST_F(PhysicsTest, CollisionHandlerThatDestroysBothSidesEndsTheDeliveryOfThatContact) {
  GameObject* a = Ball("A", {0, 0, 0});
  GameObject* b = Ball("B", {0.9f, 0, 0});
  for (GameObject* go : {a, b}) {
    Body(go)->SetUseGravity(false);
    go->AddComponent<Destroyer>();
  }
  Destroyer::s_Calls = 0;
  Steps(2);
  EXPECT_EQ(Destroyer::s_Calls, 1);  // the second side was destroyed before its turn, and is never called
  EXPECT_EQ(world().Internal_ObjectCount(), 0);
}

}  // namespace
}  // namespace physics_test
