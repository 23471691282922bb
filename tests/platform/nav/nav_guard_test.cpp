// Shapes and settings the mesh builder cannot take build nothing, instead of reaching Recast.
#include <limits>

#include "nav_test_support.h"

using namespace navtest;

namespace {

constexpr float k_Inf = std::numeric_limits<float>::infinity();
constexpr float k_NaN = std::numeric_limits<float>::quiet_NaN();

// A voxelSize of 0 is written to the settings as it stands, and the rows Near and FarButResolved
// must still build with it.
struct FarCase {
  const char* name;
  Vector3 position;
  float diameter;
  float voxelSize;
  bool builds;
};

class FarGround : public NavFixture, public ::testing::WithParamInterface<FarCase> {};

}  // namespace

// Floats thin out with distance: neighbours are about 0.016 apart near 2e5, 0.06 near 1e6 and 1
// near 1e7. So a 0.03 voxel is already lost at a million units, where adjacent voxel edges would
// round to the same coordinate.
TEST_P(FarGround, BuildsOnlyWhereFloatsResolveAVoxel) {
  const FarCase& c = GetParam();
  GameObject* go = GameObject::Create("Ground");
  // Kept inactive until voxelSize is set, since an active object would wake the surface on
  // AddComponent and build with the default settings.
  go->SetActive(false);
  go->transform().SetPosition(c.position);
  go->transform().SetLocalScale({c.diameter, 1, c.diameter});
  auto* surface = go->AddComponent<NavMeshSurface>();
  surface->settings().voxelSize = c.voxelSize;
  go->SetActive(true);  // builds as it wakes

  EXPECT_EQ(nav().HasMesh(), c.builds);
  // Without a mesh there is nothing to sample, and a NaN centre would fail every comparison below.
  if (!c.builds) return;
  const Vector3 centre = go->transform().position();
  auto on = nav().SamplePosition(centre, 1.f);
  ASSERT_TRUE(on.has_value());
  EXPECT_LT(Flat(*on, centre), 0.5f);
}

// HugeRadius is finite, unlike the two rows before it, but squaring its radius of 1.5e38 overflows
// a float.
INSTANTIATE_TEST_SUITE_P(Grounds, FarGround,
                         ::testing::Values(
                             // Recast overran its stack or crashed on the far and the huge ones.
                             FarCase{"Near", {0, 0, 0}, 32, 0, true},
                             FarCase{"FarButResolved", {2e5f, 0, -2e5f}, 32, 0, true},
                             FarCase{"TenMillionOut", {1e7f, 0, 1e7f}, 32, 0, false},
                             FarCase{"FineVoxelsAMillionOut", {1e6f, 0, 1e6f}, 32, 0.03f, false},
                             FarCase{"FineVoxelsTwoMillionOut", {2e6f, 0, 0}, 1, 0.03f, false},
                             FarCase{"Infinite", {k_Inf, 0, 0}, 32, 0, false},
                             FarCase{"NotANumber", {k_NaN, 0, 0}, 32, 0, false},
                             FarCase{"HugeRadius", {0, 0, 0}, 3e38f, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavFixture, SettingsOutOfRangeBuildNothing) {
  // The lambdas capture nothing, so they convert to this plain function pointer.
  struct Case {
    const char* name;
    void (*change)(NavBuildSettings&);
  } cases[] = {
      {"radius NaN", [](NavBuildSettings& s) { s.agentRadius = k_NaN; }},
      {"radius negative", [](NavBuildSettings& s) { s.agentRadius = -1; }},
      {"height huge", [](NavBuildSettings& s) { s.agentHeight = 1e30f; }},
      {"step infinite", [](NavBuildSettings& s) { s.stepHeight = k_Inf; }},
      {"voxel huge", [](NavBuildSettings& s) { s.voxelSize = 1e9f; }},
      {"voxel negative", [](NavBuildSettings& s) { s.voxelSize = -0.1f; }},
      {"slope beyond vertical", [](NavBuildSettings& s) { s.maxSlope = 120; }},
  };
  NavMeshSurface* box = Box({0, 0, 0}, {20, 1, 20});
  // This leaves a mesh standing, so the first case also shows that a refused build drops the
  // previous one; later cases start with none.
  ASSERT_TRUE(box->BuildNavMesh()) << "the default settings build";
  for (const Case& c : cases) {
    // Fresh defaults each round, so a case fails through its one changed field alone.
    NavBuildSettings s;
    c.change(s);
    EXPECT_FALSE(nav().Build(s)) << c.name;
    EXPECT_FALSE(nav().HasMesh()) << c.name;
  }
}
