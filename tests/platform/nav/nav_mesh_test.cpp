// The mesh built through Recast from the surfaces' shapes, the queries on it, and rebuilding it.
#include <nlohmann/json.hpp>

#include <vector>

#include "nav_test_support.h"
#include "platform/engine/template.h"

using namespace navtest;

namespace {

// The mesh edge stands agentRadius (0.5) in from the shape's rim, less up to a voxel or two (0.17 each) lost to
// the ledge filter and the rim's chords.
constexpr float k_Erosion = 0.5f;
constexpr float k_EdgeSlack = 0.35f;

struct DiscCase {
  const char* name;
  float diameter;    // the ground object's local scale
  float parentScale;
  float y;
};

class DiscMesh : public NavFixture, public ::testing::WithParamInterface<DiscCase> {};

}  // namespace

// The disc is the arena's ground: diameter = the object's world horizontal scale, at the object's height.
TEST_P(DiscMesh, CoversTheGroundInsetByTheAgentRadius) {
  const DiscCase& c = GetParam();
  GameObject* parent = GameObject::Create("Level");
  parent->SetActive(false);  // the level wakes as a whole, after its scales are set
  parent->transform().SetLocalScale({c.parentScale, c.parentScale, c.parentScale});
  GameObject* ground = GameObject::Create("Ground", &parent->transform());
  ground->transform().SetPosition({0, c.y, 0});
  ground->transform().SetLocalScale({c.diameter, 1, c.diameter});
  ground->AddComponent<NavMeshSurface>();
  parent->SetActive(true);

  ASSERT_TRUE(nav().HasMesh());
  EXPECT_GT(nav().PolygonCount(), 0);
  const float edge = c.diameter * c.parentScale * 0.5f - k_Erosion;
  for (int i = 0; i < 8; ++i) {
    const float a = float(i) * Mathf::PI / 4.f;
    const Vector3 dir(std::sin(a), 0, std::cos(a));
    const Vector3 inside = dir * (edge - 0.4f) + Vector3(0, c.y, 0);
    auto on = nav().SamplePosition(inside, 0.5f);
    ASSERT_TRUE(on.has_value()) << i;
    EXPECT_LT(Flat(*on, inside), 0.01f) << i;
    EXPECT_NEAR(on->y, c.y, 0.01f) << i;

    const Vector3 outside = dir * (edge * 2.f + 2.f) + Vector3(0, c.y, 0);
    auto rim = nav().SamplePosition(outside, edge * 3.f + 3.f);
    ASSERT_TRUE(rim.has_value()) << i;
    EXPECT_NEAR(Flat(*rim, Vector3(0, 0, 0)), edge, k_EdgeSlack) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Grounds, DiscMesh,
                         ::testing::Values(DiscCase{"Arena30", 30, 1, 0}, DiscCase{"ScaledParent", 10, 2, 0},
                                           DiscCase{"Raised", 12, 1, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavFixture, BoxFollowsItsRotationAndTopFace) {
  NavMeshSurface* box = Box({0, 0, 0}, {2, 1, 8}, 90);  // turned: 8 long along x, 2 wide along z, top at 0.5
  ASSERT_TRUE(box->BuildNavMesh());
  auto along = nav().SamplePosition({3, 0.5f, 0}, 0.5f);
  ASSERT_TRUE(along.has_value());
  EXPECT_LT(Flat(*along, {3, 0, 0}), 0.01f);
  EXPECT_NEAR(along->y, 0.5f, 0.01f);
  auto across = nav().SamplePosition({0, 0.5f, 3}, 5.f);
  ASSERT_TRUE(across.has_value());
  EXPECT_NEAR(across->z, 1.f - k_Erosion, k_EdgeSlack);
}

TEST_F(NavFixture, SamplePositionFindsTheNearestPointWithinReach) {
  Ground(20);  // mesh edge near radius 9.5
  struct Case {
    Vector3 point;
    float maxDistance;
    bool found;
    Vector3 expected;
  };
  const Case cases[] = {
      {{3, 0, 4}, 0.5f, true, {3, 0, 4}},           // on the mesh
      {{3, 1.5f, 4}, 2.f, true, {3, 0, 4}},         // above it: straight down
      {{12, 0, 0}, 3.f, true, {9.5f, 0, 0}},        // beside it: the nearest rim point
      {{12, 0, 0}, 1.f, false, {}},                 // beside it, out of reach
      {{0, 5, 0}, 2.f, false, {}},                  // too far above
  };
  for (const Case& c : cases) {
    auto hit = nav().SamplePosition(c.point, c.maxDistance);
    ASSERT_EQ(hit.has_value(), c.found) << c.point.x << "," << c.point.y << "," << c.point.z;
    if (!c.found) continue;
    EXPECT_LT(Flat(*hit, c.expected), k_EdgeSlack);
    EXPECT_NEAR(hit->y, 0.f, 0.01f);
  }
  nav().Clear();
  EXPECT_FALSE(nav().SamplePosition({3, 0, 4}, 1.f).has_value());
  EXPECT_EQ(nav().CalculatePath({0, 0, 0}, {3, 0, 4}).status, NavMeshPath::eStatus::Invalid);
}

TEST_F(NavFixture, CalculatePathTurnsCornersAndReportsWhatCannotBeReached) {
  // An L of two joined boxes (top at 0.5) and, apart from it, an island.
  Box({0, 0, 0}, {10, 1, 2});
  Box({4, 0, 5}, {2, 1, 10});
  NavMeshSurface* island = Box({20, 0, 0}, {4, 1, 4});
  ASSERT_TRUE(island->BuildNavMesh());

  const Vector3 from(-4, 0.5f, 0), to(4, 0.5f, 9);
  NavMeshPath path = nav().CalculatePath(from, to);
  ASSERT_EQ(path.status, NavMeshPath::eStatus::Complete);
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_LT(Flat(path.corners.front(), from), 0.01f);
  EXPECT_LT(Flat(path.corners.back(), to), 0.01f);
  EXPECT_GT(path.Length(), Vector3::Distance(from, to) + 0.5f);
  for (const Vector3& c : path.corners) EXPECT_TRUE(nav().SamplePosition(c, 0.05f).has_value());

  NavMeshPath partial = nav().CalculatePath(from, {20, 0.5f, 0});
  ASSERT_EQ(partial.status, NavMeshPath::eStatus::Partial);
  EXPECT_LE(partial.corners.back().x, 5.f);  // ends on the L, not on the island

  EXPECT_EQ(nav().CalculatePath({0, 0.5f, 30}, to).status, NavMeshPath::eStatus::Invalid);
}

TEST_F(NavFixture, GroundNarrowerThanAnAgentLeavesNoMesh) {
  NavMeshSurface* ground = Ground(20);
  NavMeshAgent* agent = Agent({1, 0, 0});
  ASSERT_TRUE(agent->isOnNavMesh());
  ground->transform().SetLocalScale({0.8f, 1, 0.8f});
  EXPECT_FALSE(ground->BuildNavMesh());
  EXPECT_FALSE(nav().HasMesh());
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_EQ(nav().AgentCount(), 0);
  EXPECT_FALSE(agent->SetDestination({0, 0, 0}));
  Run(0.1f);  // agents wait off the mesh without harm
  EXPECT_LT(Flat(agent->transform().position(), {1, 0, 0}), 1e-4f);
}

// As a level spawns: the template's agent wakes before its ground has built the mesh, then is seated by the build,
// pulled in from the rim it was placed on; the fields come from the data.
TEST_F(NavFixture, LevelTemplateBuildsItsMeshAndSeatsItsAgents) {
  const auto level = nlohmann::json::parse(R"({
    "name": "Level",
    "children": [
      { "name": "Enemy", "position": [11.5, 0, 0],
        "components": [ { "type": "NavMeshAgent", "m_Speed": 5, "m_AvoidancePriority": 20 } ] },
      { "name": "Ground", "scale": [24, 1, 24],
        "components": [ { "type": "NavMeshSurface", "m_Settings": { "agentRadius": 1, "voxelSize": 0.15 } } ] }
    ] })");
  GameObject* root = Instantiate(ParseTemplate(level, "level.json"));
  auto* agent = root->transform().Find("Enemy")->gameObject().GetComponent<NavMeshAgent>();
  ASSERT_TRUE(nav().HasMesh());
  ASSERT_TRUE(agent->isOnNavMesh());
  EXPECT_EQ(agent->speed(), 5.f);
  EXPECT_EQ(agent->avoidancePriority(), 20);
  const float rim = 12.f - 1.f;  // eroded by the template's agent radius
  EXPECT_NEAR(Flat(agent->transform().position(), {0, 0, 0}), rim, k_EdgeSlack);
  auto far = nav().SamplePosition({0, 0, -30}, 30);
  ASSERT_TRUE(far.has_value());
  EXPECT_NEAR(-far->z, rim, k_EdgeSlack);
}

namespace {
struct RebuildCase {
  const char* name;
  float before, after;  // ground diameters
  Vector3 start, destination;
  Vector3 endsNear;
};
class Rebuild : public NavFixture, public ::testing::WithParamInterface<RebuildCase> {};
}  // namespace

// The ground widens or shrinks; the rebuilt mesh re-seats the agents and re-aims their destinations on it. An agent
// left beyond the new rim, out of its placement reach (2 units), waits off the mesh: it no longer stands on ground.
TEST_P(Rebuild, AgentsKeepWalkingOnTheNewMesh) {
  const RebuildCase& c = GetParam();
  NavMeshSurface* ground = Ground(c.before);
  NavMeshAgent* agent = Agent(c.start);
  NavMeshAgent* outer = Agent({0, 0, 8.5f}, 0, "Outer");
  ASSERT_TRUE(agent->SetDestination(c.destination));
  Run(0.05f);
  const Vector3 walkedTo = agent->transform().position();
  ground->transform().SetLocalScale({c.after, 1, c.after});
  ASSERT_TRUE(ground->BuildNavMesh());
  const bool outerKept = c.after * 0.5f > 8.5f - 2.f;
  EXPECT_EQ(nav().AgentCount(), outerKept ? 2 : 1);
  EXPECT_EQ(outer->isOnNavMesh(), outerKept);
  EXPECT_TRUE(agent->hasPath());
  EXPECT_LT(Flat(agent->transform().position(), walkedTo), 1e-3f);
  ASSERT_GT(RunUntil([&] { return !agent->hasPath(); }, 15.f), 0);
  EXPECT_LT(Flat(agent->transform().position(), c.endsNear), k_EdgeSlack);
  EXPECT_NEAR(outer->transform().position().z, 8.5f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    GroundScale, Rebuild,
    ::testing::Values(
        // Grown: a destination that lay beyond the old rim is now reached where it was asked for.
        RebuildCase{"Grows", 20, 40, {0, 0, 0}, {14, 0, 0}, {14, 0, 0}},
        // Shrunk: the destination moves to the nearest point left.
        RebuildCase{"Shrinks", 20, 10, {2, 0, 0}, {-8, 0, 0}, {-4.5f, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });
