// One agent at a time: reaching, stopping, turning, stopping and resuming, re-targeting, unreachable destinations,
// taking agents away mid-move, and moving them by hand.
#include <algorithm>
#include <vector>

#include "nav_test_support.h"

using namespace navtest;

namespace {

// Sends agents across a ground with a navigation mesh and checks where they end, how fast they
// move and turn, and how they take being stopped, redirected, removed or moved. The tests share
// one course: lay the ground, place an agent on it, set a destination, then run frames until
// hasPath turns false, which is the sign of arrival. The ground has to come first, as agents are
// placed on its mesh. Distances are compared with Flat, and RunUntil has to return a positive time
// for the wait to count as met. Suites with named cases repeat one course with other numbers.
struct ArriveCase {
  const char* name;
  float speed, acceleration, stoppingDistance, timeScale;
};
class Arrive : public NavFixture, public ::testing::WithParamInterface<ArriveCase> {};

}  // namespace

TEST_P(Arrive, ReachesItsDestinationInTimeAndStopsWithinStoppingDistance) {
  const ArriveCase& c = GetParam();
  Ground(30);
  Time::SetTimeScale(c.timeScale);
  // The yaw of 90 faces +x, straight at the target, so no turn at the start goes into the measured
  // time.
  NavMeshAgent* agent = Agent({-10, 0, 0}, 90);
  agent->SetSpeed(c.speed);
  agent->SetAcceleration(c.acceleration);
  agent->SetStoppingDistance(c.stoppingDistance);
  const Vector3 target(10, 0, 0);
  ASSERT_TRUE(agent->SetDestination(target));
  // The path is there before any frame has run; otherwise the wait below would take its absence
  // for arrival.
  EXPECT_TRUE(agent->hasPath());

  float topSpeed = 0;
  const double took = RunUntil(
      [&] {
        // The condition is also used to sample the peak speed along the way, since by the end the
        // agent has slowed down.
        topSpeed = std::max(topSpeed, agent->velocity().magnitude());
        return !agent->hasPath();
      },
      20.f);
  // Game seconds: cruising at speed, plus speeding up and Detour's easing in over the last two radii.
  const float cruise = (20.f - c.stoppingDistance) / c.speed;
  ASSERT_GT(took, 0);
  EXPECT_GE(took, cruise - 0.05f);
  EXPECT_LE(took, cruise + c.speed / c.acceleration + 1.f);
  EXPECT_LE(topSpeed, c.speed * 1.01f);
  EXPECT_GE(topSpeed, c.speed * 0.95f);

  // Divided by the scale, so half speed asks for 2 seconds instead of 1 to let the agent come to
  // rest.
  Run(1.f / c.timeScale);
  const Vector3 at = agent->transform().position();
  EXPECT_LE(Flat(at, target), c.stoppingDistance + 0.1f);
  if (c.stoppingDistance > 0) {
    EXPECT_GE(Flat(at, target), c.stoppingDistance * 0.5f);  // braked, did not walk on
  }
  EXPECT_LT(agent->velocity().magnitude(), 0.01f);
  EXPECT_NEAR(at.y, 0.f, 0.01f);
  // Still measured to the destination after the path is gone, so an agent that stopped 2 short
  // reports about 2 and not 0.
  EXPECT_NEAR(agent->remainingDistance(), Flat(at, target), 0.05f);
}

// The lambda turns each case's name into the test's name. GoogleTest takes only letters, digits
// and underscores there, and the names in a suite have to differ.
INSTANTIATE_TEST_SUITE_P(Agents, Arrive,
                         ::testing::Values(ArriveCase{"Defaults", 3.5f, 8, 0, 1},
                                           ArriveCase{"StoppingDistance", 3.5f, 8, 2, 1},
                                           ArriveCase{"FastAgent", 6, 20, 0.5f, 1},
                                           ArriveCase{"HalfTimeScale", 3.5f, 8, 0, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavFixture, TurnsTowardsItsHeadingNoFasterThanItsAngularSpeed) {
  Ground(30);
  for (float angularSpeed : {90.f, 360.f}) {
    NavMeshAgent* agent = Agent({0, 0, 0});  // facing +z, sent the other way
    agent->SetAngularSpeed(angularSpeed);
    ASSERT_TRUE(agent->SetDestination({0, 0, -8}));
    float yaw = Yaw(agent->transform());
    float turned = 0;
    bool faced = false;
    // The frame count ends the loop if the agent does not arrive, so a failure shows up in the
    // checks below instead of as a hang.
    while (agent->hasPath() && rt.time().frameCount < 100000) {
      rt.RunFrame(k_Frame);
      const float now = Yaw(agent->transform());
      const float step = AngleBetween(yaw, now);
      EXPECT_LE(step, angularSpeed * k_Frame + 0.01f) << angularSpeed;
      // Adds up the size of every step whatever its direction, so swinging past 180 and back would
      // push the sum above it.
      turned += step;
      yaw = now;
      faced |= AngleBetween(now, 180.f) < 1.f;
    }
    EXPECT_TRUE(faced) << angularSpeed;
    EXPECT_NEAR(turned, 180.f, 2.f) << angularSpeed;  // one way round, no swinging
    // Removed before the next round, which places its agent on the same spot and would otherwise
    // have to share it.
    DestroyImmediate(&agent->gameObject());
  }
}

TEST_F(NavFixture, UpdateSwitchesLeaveTheObjectAlone) {
  Ground(30);
  NavMeshAgent* still = Agent({0, 0, -4});
  // The simulation goes on without the object: nextPosition walks ahead while the transform stays
  // behind.
  still->SetUpdatePosition(false);
  NavMeshAgent* unturned = Agent({0, 0, 4});
  unturned->SetUpdateRotation(false);
  ASSERT_TRUE(still->SetDestination({6, 0, -4}));
  ASSERT_TRUE(unturned->SetDestination({6, 0, 4}));
  Run(1);

  EXPECT_LT(Flat(still->transform().position(), {0, 0, -4}), 1e-4f);
  EXPECT_GT(Flat(still->nextPosition(), {0, 0, -4}), 2.f);
  // The way to (6, 0, -4) runs along +x, a yaw of 90, so more than 60 after a second shows that
  // rotation is still applied.
  EXPECT_GT(AngleBetween(Yaw(still->transform()), 0), 60.f);  // still turns
  still->SetUpdatePosition(true);
  // One frame is enough for the object to jump to where the simulation has got to.
  rt.RunFrame(k_Frame);
  EXPECT_LT(Flat(still->transform().position(), still->nextPosition()), 1e-4f);

  EXPECT_GT(Flat(unturned->transform().position(), {0, 0, 4}), 2.f);
  EXPECT_EQ(Yaw(unturned->transform()), 0.f);
}

TEST_F(NavFixture, IsStoppedHaltsAndResumes) {
  Ground(30);
  NavMeshAgent* agent = Agent({-10, 0, 0}, 90);
  const Vector3 target(10, 0, 0);
  ASSERT_TRUE(agent->SetDestination(target));
  Run(1);
  agent->SetIsStopped(true);
  Run(0.6f);  // braking from 3.5 at 8 takes 0.44 s
  // Taken after the braking time, so movement from here on would be a failure to hold and not the
  // rest of the slowing down.
  const Vector3 held = agent->transform().position();
  Run(1);
  EXPECT_LT(Flat(agent->transform().position(), held), 1e-3f);
  EXPECT_LT(agent->velocity().magnitude(), 1e-3f);
  // Stopping keeps the path, which is why the agent can go on below without a new SetDestination.
  EXPECT_TRUE(agent->hasPath());
  EXPECT_NEAR(agent->remainingDistance(), Flat(held, target), 0.05f);
  EXPECT_LT(held.x, 0.f);  // it did stop well short

  agent->SetIsStopped(false);
  ASSERT_GT(RunUntil([&] { return !agent->hasPath(); }, 10.f), 0);
  EXPECT_LT(Flat(agent->transform().position(), target), 0.1f);
}

TEST_F(NavFixture, RetargetingTurnsOntoTheNewPath) {
  Ground(30);
  NavMeshAgent* agent = Agent({0, 0, 0}, 90);
  const Vector3 first(10, 0, 0), second(0, 0, 10);
  ASSERT_TRUE(agent->SetDestination(first));
  // At 3.5 per second it gets to x = 3.5 at most, well short of the first target.
  Run(1);
  ASSERT_TRUE(agent->SetDestination(second));
  EXPECT_LT(Flat(agent->destination(), second), 0.01f);
  Run(0.6f);
  const Vector3 toSecond = (second - agent->transform().position()).normalized();
  // A dot product of 0.9 allows about 26 degrees between the velocity and the way to the new
  // target.
  EXPECT_GT(Vector3::Dot(agent->velocity().normalized(), toSecond), 0.9f);
  float furthestX = 0;
  ASSERT_GT(RunUntil(
                [&] {
                  furthestX = std::max(furthestX, agent->transform().position().x);
                  return !agent->hasPath();
                },
                10.f),
            0);
  // The first target lies at x = 10. Staying below 6 leaves room for the curve but shows that the
  // old path was dropped.
  EXPECT_LT(furthestX, 6.f);
  EXPECT_LT(Flat(agent->transform().position(), second), 0.1f);
}

namespace {
struct OffMeshCase {
  const char* name;
  bool island;
  // May lie off the mesh or on a part that cannot be reached; SetDestination is expected to accept
  // both.
  Vector3 destination;
};
class OffMesh : public NavFixture, public ::testing::WithParamInterface<OffMeshCase> {};
}  // namespace

// Either way the agent ends on the ground's rim nearest to what it was sent to.
TEST_P(OffMesh, ADestinationOffTheMeshLeadsToTheNearestReachablePoint) {
  const OffMeshCase& c = GetParam();
  NavMeshSurface* ground = Ground(20);
  if (c.island) {
    // The box covers x from 14 to 18 while the ground ends at 10, so there is a gap of 4 that no
    // path crosses. Its top is at y = 0.5, the height of the island destination.
    Box({16, 0, 0}, {4, 1, 4});
    // Ground was laid before the box existed, so the mesh has to be built again to include its
    // top.
    ASSERT_TRUE(ground->BuildNavMesh());
  }
  NavMeshAgent* agent = Agent({0, 0, 0});
  ASSERT_TRUE(agent->SetDestination(c.destination));
  ASSERT_GT(RunUntil([&] { return !agent->hasPath(); }, 10.f), 0);
  Run(0.5f);
  // The rim is the eroded disc, a polygon with corners about half a unit apart.
  const Vector3 at = agent->transform().position();
  // The disc has a radius of 10, and erosion takes about 0.5 off the edge. The tolerance covers
  // the flat sides between the corners.
  EXPECT_NEAR(Flat(at, {0, 0, 0}), 9.5f, 0.35f);
  // Together with the limit on z this pins the end point to the side facing the destination, not
  // just anywhere on the rim.
  EXPECT_GT(at.x, 9.f);
  EXPECT_LT(std::fabs(at.z), 0.6f);
}

INSTANTIATE_TEST_SUITE_P(Destinations, OffMesh,
                         ::testing::Values(OffMeshCase{"BeyondTheRim", false, {20, 0, 0}},
                                           OffMeshCase{"OnAnIsland", true, {16, 0.5f, 0}}),  // a box top apart
                         [](const auto& info) { return std::string(info.param.name); });

namespace {
enum class eTakeAway { Disable, Deactivate, Destroy, DestroyImmediate, DestroyParent };
struct TakeAwayCase {
  const char* name;
  eTakeAway how;
  // True only where the component outlives the removal, since the second half of the test goes on
  // using it.
  bool comesBack;
};
class TakeAway : public NavFixture, public ::testing::WithParamInterface<TakeAwayCase> {};
}  // namespace

TEST_P(TakeAway, MidMoveLeavesTheCrowdSafely) {
  const TakeAwayCase& c = GetParam();
  Ground(30);
  GameObject* holder = GameObject::Create("Holder");
  NavMeshAgent* victim = Agent({-5, 0, -1}, 90, "Victim");
  // Puts the victim under the holder, so that destroying the holder takes the agent with it.
  victim->transform().SetParent(&holder->transform());
  NavMeshAgent* survivor = Agent({-5, 0, 1}, 90, "Survivor");
  ASSERT_TRUE(victim->SetDestination({5, 0, -1}));
  ASSERT_TRUE(survivor->SetDestination({5, 0, 1}));
  Run(0.5f);

  switch (c.how) {
    case eTakeAway::Disable: victim->SetEnabled(false); break;
    case eTakeAway::Deactivate: victim->gameObject().SetActive(false); break;
    case eTakeAway::Destroy: Destroy(&victim->gameObject()); break;
    case eTakeAway::DestroyImmediate: DestroyImmediate(&victim->gameObject()); break;
    case eTakeAway::DestroyParent: Destroy(holder); break;
  }
  // Destroy takes effect at the end of a frame, so one has to run before the count can drop for
  // those cases.
  rt.RunFrame(k_Frame);
  EXPECT_EQ(nav().AgentCount(), 1);
  ASSERT_GT(RunUntil([&] { return !survivor->hasPath(); }, 10.f), 0);
  EXPECT_LT(Flat(survivor->transform().position(), {5, 0, 1}), 0.1f);
  // Has to come before the victim is touched again: in the destroy cases the pointer no longer
  // leads to an object.
  if (!c.comesBack) return;

  const Vector3 left = victim->transform().position();
  if (c.how == eTakeAway::Disable) victim->SetEnabled(true);
  else victim->gameObject().SetActive(true);
  // The agent is back in the crowd as soon as it is switched on, without a frame in between.
  EXPECT_EQ(nav().AgentCount(), 2);
  EXPECT_TRUE(victim->isOnNavMesh());
  EXPECT_FALSE(victim->hasPath());  // its path went with it
  EXPECT_LT(Flat(victim->transform().position(), left), 0.01f);
  // The old path was given up with the removal, so the agent moves again only after a new
  // destination.
  ASSERT_TRUE(victim->SetDestination({0, 0, -8}));
  ASSERT_GT(RunUntil([&] { return !victim->hasPath(); }, 10.f), 0);
  EXPECT_LT(Flat(victim->transform().position(), {0, 0, -8}), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Ways, TakeAway,
                         ::testing::Values(TakeAwayCase{"Disable", eTakeAway::Disable, true},
                                           TakeAwayCase{"Deactivate", eTakeAway::Deactivate, true},
                                           TakeAwayCase{"Destroy", eTakeAway::Destroy, false},
                                           TakeAwayCase{"DestroyImmediate", eTakeAway::DestroyImmediate, false},
                                           TakeAwayCase{"DestroyParent", eTakeAway::DestroyParent, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavFixture, MovingTheObjectByHandOrWarpingCarriesTheAgent) {
  Ground(30);
  // Both ways are put to the same checks: first the transform is set directly, then Warp is
  // called.
  for (bool warp : {false, true}) {
    NavMeshAgent* agent = Agent({-8, 0, 0}, 90);
    const Vector3 target(8, 0, 0), jump(0, 0, 6);
    ASSERT_TRUE(agent->SetDestination(target));
    Run(1);
    if (warp) {
      EXPECT_FALSE(agent->Warp({0, 0, 60}));  // far off the mesh: stays put
      EXPECT_TRUE(agent->Warp(jump));
    } else {
      agent->transform().SetPosition(jump);
    }
    rt.RunFrame(k_Frame);
    // The tolerance leaves room for the short way the agent may already walk during that one
    // frame.
    EXPECT_LT(Flat(agent->nextPosition(), jump), 0.2f) << warp;
    float leastX = 100;
    ASSERT_GT(RunUntil(
                  [&] {
                    leastX = std::min(leastX, agent->transform().position().x);
                    return !agent->hasPath();
                  },
                  10.f),
              0)
        << warp;
    // Before the jump the agent was still at x = -4.5 or less, and the jump put it at 0. Staying
    // above -0.5 shows that it did not go back to its old path, and it got to the target without a
    // new SetDestination.
    EXPECT_GT(leastX, -0.5f) << warp;  // walked on from where it was put
    EXPECT_LT(Flat(agent->transform().position(), target), 0.1f) << warp;
    DestroyImmediate(&agent->gameObject());
  }
}
