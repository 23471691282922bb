// The small scene components of the level assets, running in the real runtime frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "game/objects/destroyer.h"
#include "game/objects/follow_position.h"
#include "game/objects/grid_position_helper.h"
#include "game/objects/look_to_camera.h"
#include "game/objects/simple_spawner.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"

using engine::GameObject;
using engine::Vector3;
using namespace QB::Game::Objects;

namespace {

// Seconds in one simulated frame; frames() also cuts a length of time into steps of this size.
constexpr float k_Frame = 1.f / 60;

// Compares axis by axis, so the tolerance applies per component and is not a distance; the default
// absorbs float rounding from rotations and parent transforms.
void expectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Moves its object in LateUpdate at the default order, as a controller finishing its frame late would.
class LateMover : public engine::Component {
 public:
  // Applied once per LateUpdate, so an object without rotation is n units further along x after n
  // frames.
  Vector3 step{1, 0, 0};

 protected:
  void LateUpdate() override { transform().Translate(step); }
};

class ObjectsTest : public ::testing::Test {
 protected:
  // The root has to point at the test data before a path such as "templates/post.json" is
  // resolved, and the cache is emptied so an asset loaded earlier is not handed out again.
  void SetUp() override {
    engine::Assets::SetRoot(TEST_DATA_DIR);
    engine::Assets::ClearCache();
  }
  void TearDown() override { engine::Assets::ClearCache(); }

  // One object built from inline template data, woken like a level object.
  GameObject* make(const char* json) {
    return engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(json), "inline.json"));
  }
  void frames(float seconds) {
    // Rounds up to whole frames, and t gathers float error, so 0.4 s gives 24 frames or one more.
    // Checks should stay further than a frame from a deadline.
    for (float t = 0; t < seconds; t += k_Frame) rt.RunFrame(k_Frame);
  }

  // A fixture member, so each test gets a fresh runtime that exists before SetUp and outlives
  // TearDown.
  engine::Runtime rt;
};

}  // namespace

TEST_F(ObjectsTest, DestroyerRemovesItsObjectOnlyAfterAPositiveDelay) {
  // The two checkpoints lie on either side of the 0.5 s delay: alive at 0.4 s, gone at 2 s.
  // Negative and zero delays mean no timed destruction.
  struct Case {
    const char* delay;
    bool aliveAt04, aliveAt2;
  } cases[] = {{"-1", true, true}, {"0", true, true}, {"0.5", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    // The delay is spliced in as JSON text, so it is read the way level data is instead of being
    // set on the component.
    std::string json =
        std::string(R"({"name": "Effect", "components": [{"type": "Destroyer", "m_Delay": )") + c.delay + "}]}";
    // The ref turns false once the object is destroyed; a raw pointer would dangle and could not
    // be tested.
    engine::Ref<GameObject> go(make(json.c_str()));
    frames(0.4f);
    EXPECT_EQ(bool(go), c.aliveAt04);
    frames(1.6f);
    EXPECT_EQ(bool(go), c.aliveAt2);
    // Survivors are removed so the next case starts without them.
    if (go) engine::DestroyImmediate(go.Get());
  }
}

TEST_F(ObjectsTest, DestroyerEventsDestroyAtTheFrameEndOrSwitchOff) {
  GameObject* a = make(R"({"name": "A", "components": [{"type": "Destroyer"}]})");
  GameObject* b = make(R"({"name": "B", "components": [{"type": "Destroyer"}]})");
  engine::Ref<GameObject> ra(a), rb(b);
  a->GetComponent<Destroyer>()->DestroyGO();
  b->GetComponent<Destroyer>()->DisableGO();
  EXPECT_TRUE(ra) << "until the end of the frame";
  EXPECT_FALSE(b->activeSelf());
  rt.RunFrame(k_Frame);
  EXPECT_FALSE(ra);
  // A ref tells whether the object exists, not whether it is active, so the switched-off B still
  // reads true.
  EXPECT_TRUE(rb);
}

TEST_F(ObjectsTest, FollowPositionHoldsTheTargetsFinalWorldPositionOfTheFrame) {
  GameObject* rig = make(R"({
    "name": "Rig",
    "children": [
      { "name": "Carrier", "position": [0, 0, 5], "children": [ { "name": "Target", "position": [0, 2, 0] } ] },
      { "name": "Proxy", "rotation": [0, 30, 0], "components": [ { "type": "FollowPosition", "Follow": "../Carrier/Target" } ] }
    ] })");
  GameObject& carrier = rig->transform().Find("Carrier")->gameObject();
  carrier.AddComponent<LateMover>();  // created after the proxy: by creation order alone it would run later
  engine::Transform& proxy = *rig->transform().Find("Proxy");
  engine::Quaternion facing = proxy.rotation();

  rt.RunFrame(k_Frame);
  // The carrier has stepped to (1, 0, 5) and the target sits 2 above it. A proxy updated before
  // the mover would still show x = 0.
  expectNear(proxy.position(), {1, 2, 5});
  rt.RunFrame(k_Frame);
  expectNear(proxy.position(), {2, 2, 5});
  EXPECT_EQ(proxy.rotation(), facing) << "rotation is not copied";

  // The target is the carrier's child and goes with it, which leaves Follow without an object; the
  // proxy then keeps its last position.
  engine::DestroyImmediate(&carrier);
  rt.RunFrame(k_Frame);
  expectNear(proxy.position(), {2, 2, 5});
}

TEST_F(ObjectsTest, LookToCameraFacesTheMainCamera) {
  GameObject* camera = make(R"({"name": "Camera", "tag": "MainCamera", "position": [0, 0, 10]})");
  // A decoy on the left: if the tag were ignored and this one picked, the label would face -x.
  make(R"({"name": "Other", "tag": "Untagged", "position": [-10, 0, 0]})");
  GameObject* label = make(R"({"name": "Label", "position": [0, 0, 0], "components": [{"type": "LookToCamera"}]})");
  rt.RunFrame(k_Frame);
  expectNear(label->transform().forward(), {0, 0, 1});
  camera->transform().SetPosition({10, 0, 0});
  rt.RunFrame(k_Frame);
  expectNear(label->transform().forward(), {1, 0, 0});

  engine::DestroyImmediate(camera);
  rt.RunFrame(k_Frame);
  expectNear(label->transform().forward(), {1, 0, 0});  // no camera: it keeps its facing
}

TEST_F(ObjectsTest, LookToCameraPrefersTheCameraItWasGiven) {
  // The two candidates stand on opposite sides of the label, so the sign of z in its forward shows
  // which one was used.
  make(R"({"name": "Main", "tag": "MainCamera", "position": [0, 0, 10]})");
  GameObject* rig = make(R"({
    "name": "Rig",
    "children": [
      { "name": "Shot", "position": [0, 0, -10] },
      { "name": "Label", "components": [ { "type": "LookToCamera", "m_Camera": "../Shot" } ] }
    ] })");
  rt.RunFrame(k_Frame);
  expectNear(rig->transform().Find("Label")->forward(), {0, 0, -1});
}

TEST_F(ObjectsTest, GridSnapsDirectChildrenOntoTheGround) {
  GameObject* grid = make(R"({
    "name": "Grid", "components": [ { "type": "GridPositionHelper", "m_CellSize": 5 } ],
    "children": [
      { "name": "A", "position": [7.4, 3, -2.6], "children": [ { "name": "A1", "position": [1.2, 1.3, 1.4] } ] },
      { "name": "B", "position": [12.5, -1, 2.5] },
      { "name": "C", "position": [-12.6, 0.5, 0] }
    ] })");
  grid->GetComponent<GridPositionHelper>()->UpdateCells();
  engine::Transform& t = grid->transform();
  // x and z go to the nearest multiple of 5 and y to 0: 7.4 / 5 = 1.48 gives 5, and -2.6 / 5 =
  // -0.52 gives -5.
  expectNear(t.Find("A")->localPosition(), {5, 0, -5});
  expectNear(t.Find("B")->localPosition(), {10, 0, 0});  // ties go to the even multiple
  expectNear(t.Find("C")->localPosition(), {-15, 0, 0});
  expectNear(t.Find("A/A1")->localPosition(), {1.2f, 1.3f, 1.4f});  // only direct children
}

TEST_F(ObjectsTest, SpawnerReplacesItsChildrenWithARowOfCopies) {
  // The row is turned 90 degrees about y, so its local +x points along world -z: copy 2 is at
  // local (4, 0, 0) and world (10, 0, -4).
  GameObject* row = make(R"({
    "name": "Row", "position": [10, 0, 0], "rotation": [0, 90, 0],
    "components": [ { "type": "SimpleSpawner", "Template": "templates/post.json", "Count": 3, "Delta": [2, 0, 0] } ],
    "children": [ { "name": "Old" } ] })");
  SimpleSpawner& spawner = *row->GetComponent<SimpleSpawner>();
  // The first run has to clear "Old", the second the three copies of the first; without that the
  // count would grow to 6.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    spawner.Spawn();
    // A frame passes before counting, so removals that take effect at the frame's end are done.
    rt.RunFrame(k_Frame);
    engine::Transform& t = row->transform();
    // Stops the test here on a wrong count, because GetChild below indexes up to 2.
    ASSERT_EQ(t.childCount(), 3);
    for (int i = 0; i < 3; ++i) {
      engine::Transform& copy = *t.GetChild(i);
      EXPECT_EQ(copy.gameObject().name(), "Post");
      expectNear(copy.localPosition(), {2.f * i, 0, 0});
      EXPECT_EQ(copy.localRotation(), engine::Quaternion::identity()) << "the template's own rotation is dropped";
      expectNear(copy.position(), {10, 0, -2.f * i});
      EXPECT_EQ(copy.childCount(), 1);
    }
  }
}
