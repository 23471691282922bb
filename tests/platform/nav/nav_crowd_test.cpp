// Agents among agents: avoidance, priorities, and a crowd that outgrows its first size.
#include <algorithm>
#include <vector>

#include "nav_test_support.h"

using namespace navtest;

namespace {

struct MeetCase {
  const char* name;
  float scaleA, scaleB;
};
class Meet : public NavFixture, public ::testing::WithParamInterface<MeetCase> {};

}  // namespace

// Head-on along one line: they swerve instead of passing through, sized by their objects' scale.
TEST_P(Meet, AgentsHeadingThroughEachOtherKeepApart) {
  const MeetCase& c = GetParam();
  Ground(30);
  NavMeshAgent* a = Agent({-6, 0, 0}, 90, "A");
  NavMeshAgent* b = Agent({6, 0, 0}, -90, "B");
  a->transform().SetLocalScale(Vector3::one() * c.scaleA);
  b->transform().SetLocalScale(Vector3::one() * c.scaleB);
  ASSERT_TRUE(a->SetDestination({6, 0, 0}));
  ASSERT_TRUE(b->SetDestination({-6, 0, 0}));
  const float contact = 0.5f * (c.scaleA + c.scaleB);
  float closest = 100;
  ASSERT_GT(RunUntil(
                [&] {
                  closest = std::min(closest, Flat(a->transform().position(), b->transform().position()));
                  return !a->hasPath() && !b->hasPath();
                },
                15.f),
            0);
  EXPECT_GE(closest, contact * 0.9f);
  EXPECT_LT(Flat(a->transform().position(), {6, 0, 0}), 0.3f);
  EXPECT_LT(Flat(b->transform().position(), {-6, 0, 0}), 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Meet,
                         ::testing::Values(MeetCase{"Equal", 1, 1}, MeetCase{"OneGrown", 2.5f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Lower priority numbers matter more: meeting head-on, the more important agent keeps to its line and the other
// goes round it. (Equal priorities share the avoiding: the Meet cases.)
TEST_F(NavFixture, TheLessImportantAgentGivesWay) {
  Ground(30);
  for (bool firstImportant : {true, false}) {
    NavMeshAgent* a = Agent({-6, 0, 0}, 90, "A");
    NavMeshAgent* b = Agent({6, 0, 0}, -90, "B");
    a->SetAvoidancePriority(firstImportant ? 10 : 60);
    b->SetAvoidancePriority(firstImportant ? 60 : 10);
    ASSERT_TRUE(a->SetDestination({6, 0, 0}));
    ASSERT_TRUE(b->SetDestination({-6, 0, 0}));
    float swerveA = 0, swerveB = 0, closest = 100;
    ASSERT_GT(RunUntil(
                  [&] {
                    swerveA = std::max(swerveA, std::fabs(a->transform().position().z));
                    swerveB = std::max(swerveB, std::fabs(b->transform().position().z));
                    closest = std::min(closest, Flat(a->transform().position(), b->transform().position()));
                    return !a->hasPath() && !b->hasPath();
                  },
                  15.f),
              0);
    const float important = firstImportant ? swerveA : swerveB;
    const float other = firstImportant ? swerveB : swerveA;
    EXPECT_LT(important, 0.1f) << firstImportant;
    EXPECT_GT(other, 0.8f) << firstImportant;
    EXPECT_GE(closest, 0.9f) << firstImportant;
    DestroyImmediate(&a->gameObject());
    DestroyImmediate(&b->gameObject());
  }
}

// More agents than the crowd first makes room for, and one that outgrows the largest radius it planned for: the
// crowd is made again and every agent walks on.
TEST_F(NavFixture, CrowdGrowsForMoreAndLargerAgents) {
  Ground(40);
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 17; ++i) agents.push_back(Agent({-12, 0, -14.f + 1.4f * float(i)}, 90));
  NavMeshAgent* big = Agent({-12, 0, 14}, 90, "Big");
  agents.push_back(big);
  for (NavMeshAgent* a : agents) {
    const Vector3 p = a->transform().position();
    ASSERT_TRUE(a->SetDestination({12, 0, p.z}));
  }
  EXPECT_EQ(nav().AgentCount(), 18);
  Run(0.5f);
  big->transform().SetLocalScale(Vector3::one() * 6);  // radius 3, beyond the crowd's first limit of 2
  ASSERT_GT(RunUntil([&] { return std::none_of(agents.begin(), agents.end(), [](auto* a) { return a->hasPath(); }); },
                     20.f),
            0);
  EXPECT_EQ(nav().AgentCount(), 18);
  for (NavMeshAgent* a : agents) EXPECT_GT(a->transform().position().x, 11.5f) << a->name();
}
