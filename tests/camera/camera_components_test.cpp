// The game's camera components: the screen-fitted field of view on small fixtures, then the shipped scene and level
// played through the real runtime (crowd-phase framing and distance, the battle's update timing and framing, reset).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "camera/camera_distance_player.h"
#include "camera/camera_fov_size.h"
#include "camera/camera_ui.h"
#include "camera/virtual_camera_width_fit.h"
#include "core/game_manager.h"
#include "game/arena/arena.h"
#include "game/arena/arena_ground.h"
#include "game/balls/ball_base.h"
#include "game/characters/character_game.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/camera.h"
#include "platform/render/camera_brain.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using engine::render::Camera;
using engine::render::CameraBrain;
using engine::render::VirtualCamera;
using QB::Game::Cameras::CameraDistancePlayer;
using QB::Game::Cameras::CameraFOVSize;
using QB::Game::Characters::CharacterBase;
using QB::Game::Characters::CharacterGame;
using QB::Game::Objects::Arena;
using QB::Game::Objects::BallBase;
namespace Screen = engine::canvas::Screen;

// One step at 60 frames a second; the durations in these tests are turned into counts of it.
constexpr float k_Frame = 1.f / 60.f;

// Builds an object from a JSON literal by the same template route as an asset. Malformed JSON
// makes the parse throw, which fails the test.
GameObject* Make(const std::string& json) {
  return engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(json), "inline.json"));
}

// One camera with CameraFOVSize on a screen whose size each test changes. The template's angle of
// 50 differs from the angles expected below, so finding an expected one shows that the component
// wrote it.
class FovTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetResolution(540, 960);
    camera = Make(R"({"name": "Main", "components": [ { "type": "Camera", "fieldOfView": 50 },
                                                      { "type": "CameraFOVSize", "Camera": "." } ] })")
                 ->GetComponent<Camera>();
  }
  void TearDown() override {
    rt.DestroyAll();
    // The screen size is global and outlives the fixture, so it is put back for the tests that
    // follow.
    Screen::SetResolution(540, 960);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.RunFrame(k_Frame);
  }

  engine::Runtime rt;
  Camera* camera = nullptr;
};

TEST_F(FovTest, NarrowScreensWidenTheVerticalAngleAndShotsTakeItWhenTheyStart) {
  struct Case {
    int width, height;
    float fov;
  };
  // Below a width to height ratio of 0.56 the angle grows as 60 x 0.56 / ratio: 540 / 1200 is
  // 0.45, and 33.6 / 0.45 gives 74.667. From 0.56 upwards it stays at 60.
  const std::vector<Case> cases = {
      {1080, 2340, 72.8f},  // 60 x 0.56 / 0.4615
      {1080, 1920, 60},     // 0.5625: just wider than MinWH
      {560, 1000, 60},      // exactly MinWH
      {540, 1200, 74.667f},  // 0.45
      {1920, 1080, 60},      // landscape keeps the wide-screen angle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    Screen::SetResolution(c.width, c.height);
    Frames(1);
    EXPECT_NEAR(camera->fieldOfView, c.fov, 1e-3f);
    EXPECT_NEAR(CameraFOVSize::Instance()->GetFov(), c.fov, 1e-3f);
    // Created after the resize, so the shot has to pick up the current angle when it starts
    // instead of keeping its own 40.
    GameObject* shot = Make(R"({"name": "Shot", "components": [ { "type": "VirtualCamera", "FieldOfView": 40 },
                                                                { "type": "VirtualCameraFOVController" } ] })");
    Frames(1);
    EXPECT_NEAR(shot->GetComponent<VirtualCamera>()->FieldOfView, c.fov, 1e-3f);
    // Removed at once, so no earlier shot is left over when the next size is tried.
    engine::DestroyImmediate(shot);
  }
}

TEST_F(FovTest, TheBattleSwitchesTheRigToPhysicsStepsOnlyWhenAskedAndTheResetSwitchesItBack) {
  using eUpdateMethod = CameraBrain::eUpdateMethod;
  // Both values of the flag go through the same events: false must leave the brain in SmartUpdate
  // at the battle's start, true must switch it to FixedUpdate, and the reset must end in
  // SmartUpdate either way.
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed);
    GameObject* rig = Make(std::string(R"({"name": "Rig", "components": [ { "type": "Camera" }, { "type": "CameraBrain" },
        { "type": "CameraBehaviour", "m_Brain": ".", "m_SetFixedUpdate": )") + (fixed ? "true" : "false") + "} ] }");
    CameraBrain* brain = rig->GetComponent<CameraBrain>();
    Frames(1);
    // Raised by hand with no arena, since the fixture builds none.
    Arena::OnStartToBall.Raise(nullptr);
    EXPECT_EQ(brain->UpdateMethod(), fixed ? eUpdateMethod::FixedUpdate : eUpdateMethod::SmartUpdate);
    TovrinSDKSlim::GameManagerV1::GameManagerBase::OnGameReset.Raise();
    EXPECT_EQ(brain->UpdateMethod(), eUpdateMethod::SmartUpdate);
    // Without this the first rig would still be there to receive the second pass's events.
    engine::DestroyImmediate(rig);
  }
}

TEST_F(FovTest, ALiveShotFollowsAWindowResizedInTheMiddleOfALevel) {
  GameObject* shot = Make(R"({"name": "Shot", "components": [ { "type": "VirtualCamera", "FieldOfView": 40 },
                                                              { "type": "VirtualCameraFOVController" } ] })");
  Frames(1);
  VirtualCamera* lens = shot->GetComponent<VirtualCamera>();
  ASSERT_NEAR(lens->FieldOfView, 60, 1e-3f);
  // Any value other than 60 works here: it would be overwritten if the angle were applied again
  // without a resize.
  lens->FieldOfView = 45;  // the shot's own value stays while the screen keeps its shape
  Frames(5);
  EXPECT_EQ(lens->FieldOfView, 45);
  Screen::SetResolution(1080, 2340);
  Frames(1);
  EXPECT_NEAR(lens->FieldOfView, 72.8f, 1e-3f);
}

TEST_F(FovTest, TheAngleIsWrittenOncePerChangeOfScreenSizeNotEveryFrame) {
  Screen::SetResolution(1080, 2340);
  Frames(1);
  ASSERT_NEAR(camera->fieldOfView, 72.8f, 1e-3f);
  // A marker that the component would not compute itself. The checks on it are exact because
  // nothing may write the field, while computed angles get a small tolerance.
  camera->fieldOfView = 33;  // someone else's value stays until the screen changes
  Frames(10);
  EXPECT_EQ(camera->fieldOfView, 33);
  Screen::SetResolution(1080, 2340);
  Frames(10);
  EXPECT_EQ(camera->fieldOfView, 33) << "the same size again is no change";
  // The ratio is now about 2.17, so the angle must go back to 60, which proves the component is
  // still watching after the quiet frames.
  Screen::SetResolution(2340, 1080);
  Frames(1);
  EXPECT_NEAR(camera->fieldOfView, 60, 1e-3f);
}

// The shipped scene, headless, with its first level built.
class ShippedSceneTest : public ::testing::Test {
 protected:
  // The static settings come first, because the scene is built under them: the fixed seed makes
  // random choices repeat between runs, and the cache is emptied after the root is set so that
  // assets come from that root.
  void SetUp() override {
    engine::prefs::PlayerPrefs::UseInMemory();
    engine::Application::SetBatchMode(true);
    engine::Random::InitState(11);
    Screen::SetResolution(540, 960);
    engine::Assets::SetRoot(CROWDSUMO_ASSETS_DIR);
    engine::Assets::ClearCache();
    // Takes the .json files directly inside config, not those in folders below it, before the
    // scene is loaded.
    for (auto& entry : std::filesystem::directory_iterator(engine::Assets::Root() / "config"))
      if (entry.path().extension() == ".json") engine::Assets::LoadAsset(entry.path().string());
    engine::LoadScene("scenes/Game.json");
    Frames(0.05f);
    camera = Camera::main();
    // A failed ASSERT here skips the test body, so the tests can use camera and brain without
    // checking them; TearDown still runs.
    ASSERT_NE(camera, nullptr);
    brain = camera->GetComponent<CameraBrain>();
    ASSERT_NE(brain, nullptr);
  }
  void TearDown() override {
    rt.DestroyAll();
    engine::Assets::ClearCache();
    engine::Application::SetBatchMode(false);
  }

  void Frames(float seconds) {
    // Rounds instead of truncating, because a quotient such as 0.6 / (1 / 60) can land just under
    // 36 and would lose a frame.
    for (int i = 0, n = int(std::lround(seconds / k_Frame)); i < n; ++i) rt.RunFrame(k_Frame);
  }
  // Runs a frame before it first asks, then stops on the first frame where done() holds. A limit
  // of 2 seconds allows 120 frames, after which the result is false.
  template <class Done>
  bool RunUntil(Done&& done, float maxSeconds) {
    for (int i = 0, n = int(std::lround(maxSeconds / k_Frame)); i < n; ++i) {
      rt.RunFrame(k_Frame);
      if (done()) return true;
    }
    return false;
  }
  static VirtualCamera* Shot(const char* name) {
    // Looks through the current arena on each call, so a shot has to be fetched again after a
    // reset has built a new level. The name must exist under Cameras, since the result is used
    // directly.
    engine::Transform* t = Arena::Instance()->transform().Find(std::string("Cameras/") + name);
    return t->gameObject().GetComponent<VirtualCamera>();
  }
  // Returns the first character of the type under the arena's parent object, or null when there is
  // none; callers assert on it.
  static CharacterGame* Collector(CharacterBase::eType type) {
    for (engine::Transform* child : Arena::Instance()->CharactersParent()->children())
      if (auto* c = child->gameObject().GetComponent<CharacterGame>(); c && c->TypeCharacter() == type) return c;
    return nullptr;
  }
  // Pixels from the bottom-left corner of the 540 x 960 screen.
  Vector3 OnScreen(const Vector3& world) const { return engine::canvas::WorldToScreenPoint(camera, world); }
  ::testing::AssertionResult Inside(const Vector3& world, float margin) const {
    Vector3 s = OnScreen(world);
    float w = float(Screen::width()), h = float(Screen::height());
    // A point behind the camera can still project onto the screen, so depth is tested too. The
    // margin is a share of the screen: 0.05 on 540 x 960 accepts x from -27 to 567 and y from -48
    // to 1008.
    if (s.z > 0 && s.x >= -margin * w && s.x <= (1 + margin) * w && s.y >= -margin * h && s.y <= (1 + margin) * h)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << world.x << ", " << world.z << ") shows at (" << s.x << ", " << s.y
                                         << ")";
  }
  // With y and z exactly zero, a tilt about the x axis is the only rotation left.
  static bool NoYaw(const Camera& c) { return c.transform().rotation().y == 0 && c.transform().rotation().z == 0; }

  engine::Runtime rt;
  Camera* camera = nullptr;
  CameraBrain* brain = nullptr;
};

TEST_F(ShippedSceneTest, TheCrowdShotFramesThePlayerAndPullsBackWithThePlayersCrowdOnly) {
  VirtualCamera* shot = Shot("Character");
  CharacterGame* player = Collector(CharacterBase::eType::Player);
  CharacterGame* enemy = Collector(CharacterBase::eType::Enemy);
  ASSERT_TRUE(player && enemy);
  EXPECT_EQ(brain->ActiveVirtualCamera(), shot);
  EXPECT_FALSE(brain->IsBlending()) << "a level's first shot cuts in";
  EXPECT_TRUE(NoYaw(*camera)) << "the joystick is mapped through the camera's rotation";
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60);

  // The player near the middle, with the ground around it readable.
  const Vector3 at = player->transform().position();
  Vector3 s = OnScreen(at);
  // Half of 540 and half of 960. The vertical tolerance is wider, as the tilted shot need not put
  // the player at mid-height.
  EXPECT_NEAR(s.x, 270, 20);
  EXPECT_NEAR(s.y, 480, 120);
  // Twelve points on a circle of radius 4 around the player, each of which must be on screen
  // without any margin.
  for (int deg = 0; deg < 360; deg += 30) {
    float a = float(deg) * engine::Mathf::Deg2Rad;
    EXPECT_TRUE(Inside(at + Vector3{std::sin(a), 0, std::cos(a)} * 4.f, 0)) << deg;
  }

  auto* distance = shot->GetComponent<CameraDistancePlayer>();
  VirtualCamera::FramingTransposer* body = shot->GetFramingTransposer();
  ASSERT_TRUE(distance && body);
  const float near = distance->DistanceDefault();
  EXPECT_EQ(body->m_CameraDistance, near);

  // The event is raised directly, so no crowd has to be gathered. The enemy goes first, while the
  // distance is still the default and any movement would show.
  CharacterGame::OnPickupCountUpdated.Raise(enemy, 60);
  Frames(0.6f);
  EXPECT_EQ(body->m_CameraDistance, near) << "an enemy's crowd moves nothing";

  CharacterGame::OnPickupCountUpdated.Raise(player, 60);
  Frames(0.6f);
  const float far = body->m_CameraDistance;
  EXPECT_GT(far, near + 1) << "a big crowd pulls the shot back";
  // The point the camera looks at. Measuring from it checks that the real camera moved, not just
  // the number in the shot's settings.
  const Vector3 aim = shot->Follow->position() + body->m_TrackedObjectOffset;
  EXPECT_NEAR(Vector3::Distance(camera->transform().position(), aim), far, 1e-2f) << "the camera took the distance";

  // A change half way through another one starts from where the first got to and heads for the new value only.
  CharacterGame::OnPickupCountUpdated.Raise(player, 0);
  // 12 frames, short enough to stop the change while it is still under way; the assertion below
  // confirms that.
  Frames(0.2f);
  const float mid = body->m_CameraDistance;
  ASSERT_TRUE(mid < far && mid > near) << mid;
  CharacterGame::OnPickupCountUpdated.Raise(player, 60);
  // Followed frame by frame: a restart from the near distance, or the old change still running,
  // would make a value fall below the last one. A step of a tenth of the range or more would be a
  // visible jump.
  float last = mid;
  for (int i = 0; i < 30; ++i) {
    Frames(k_Frame);
    EXPECT_GE(body->m_CameraDistance, last - 1e-4f) << "frame " << i;
    EXPECT_LT(body->m_CameraDistance - last, (far - near) * 0.1f) << "frame " << i << ": no jump";
    last = body->m_CameraDistance;
  }
  // Together with the 30 frames above this makes 36, the same 0.6 seconds the earlier change was
  // given to reach far.
  Frames(0.1f);
  EXPECT_FLOAT_EQ(body->m_CameraDistance, far);

  // The interface is drawn through its own camera, which the shots never move.
  Camera* ui = QB::Game::Cameras::CameraUI::Instance()->Camera.Get();
  ASSERT_NE(ui, nullptr);
  EXPECT_NE(ui, camera);
  EXPECT_FALSE(ui->CompareTag("MainCamera"));
  auto* canvas = engine::FindObjectOfType<engine::canvas::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->worldCamera(), ui);
}

TEST_F(ShippedSceneTest, TheBattleRunsTheRigInPhysicsStepsOverTheWholeArenaUntilTheReset) {
  using eUpdateMethod = CameraBrain::eUpdateMethod;
  auto& game = *QB::Game::Managers::GameManager::Instance();
  game.StartGame();
  // Starting the game alone must not switch the update method; that waits for the battle.
  Frames(0.5f);
  EXPECT_EQ(brain->UpdateMethod(), eUpdateMethod::SmartUpdate);
  Arena::Instance()->PickupAllCrowd();
  ASSERT_TRUE(RunUntil([&] { return brain->UpdateMethod() == eUpdateMethod::FixedUpdate; }, 2)) << "battle start";
  VirtualCamera* battle = Shot("Ball");
  // The battle's start and the change of shot are separate moments, so each is waited for in turn.
  ASSERT_TRUE(RunUntil([&] { return brain->ActiveVirtualCamera() == battle; }, 5)) << "the player's ball is ready";
  EXPECT_TRUE(brain->IsBlending());
  // Lets the blend finish before the framing is measured, since a camera on its way between two
  // shots shows neither one's view.
  Frames(1.2f);
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_TRUE(NoYaw(*camera));

  // The widened ground's rim is on screen (5% slack for a ball far off to one side), and so is every ball.
  const float radius = Arena::Instance()->Ground()->Size() * 0.5f;
  for (int deg = 0; deg < 360; deg += 15) {
    float a = float(deg) * engine::Mathf::Deg2Rad;
    EXPECT_TRUE(Inside(Vector3{std::sin(a), 0, std::cos(a)} * radius, 0.05f)) << deg;
  }
  for (auto& ball : Arena::Instance()->Balls()) {
    // Empty entries and dead balls are passed over, as they need not be in view.
    if (ball && !ball->IsDie()) {
      EXPECT_TRUE(Inside(ball->transform().position(), 0)) << ball->name();
    }
  }

  game.ResetGame();  // under the fade: the reset comes once the overlay covers the screen
  ASSERT_TRUE(RunUntil([&] { return brain->UpdateMethod() == eUpdateMethod::SmartUpdate; }, 1)) << "the reset";
  Frames(0.1f);
  // The shot is looked up anew here, because the pointer taken before would belong to the old
  // level.
  EXPECT_EQ(brain->ActiveVirtualCamera(), Shot("Character")) << "the new level's shot";
  EXPECT_FALSE(brain->IsBlending()) << "cut in, not blended from the old level";
}

TEST_F(ShippedSceneTest, OnAWideScreenTheBattleShotComesCloserSoTheArenaStillFillsTheView) {
  struct Case {
    float aspect, fov, scale;
  };
  // At a ratio of 1 the scale is 0.5625 x 1.08 = 0.6075. At 16:9 the same sum would give about
  // 0.342, yet 0.6075 is expected again, so screens wider than square bring the shot no closer. At
  // 0.5625 the sum is 1.08 and is held at 1, as it is for the narrower screens.
  QB::Game::Cameras::VirtualCameraWidthFit fit;  // defaults: tuned on 9:16 at 60 degrees
  // The plain ratio of view widths with 8% more room; never further away than tuned.
  for (const Case& c : {Case{0.5625f, 60, 1}, Case{16.f / 9.f, 60, 0.6075f}, Case{1, 60, 0.6075f},
                        Case{0.4615f, 72.8f, 1}, Case{0.4f, 60, 1}})
    EXPECT_NEAR(fit.DistanceScale(c.aspect, c.fov), c.scale, 0.002f) << c.aspect << " at " << c.fov;

  // Resized after the scene was loaded in portrait, so the running scene has to adapt.
  Screen::SetResolution(960, 540);
  auto& game = *QB::Game::Managers::GameManager::Instance();
  game.StartGame();
  Frames(0.5f);
  Arena::Instance()->PickupAllCrowd();
  VirtualCamera* battle = Shot("Ball");
  // Waits for the blend to end as well, so that the battle shot's own distance is what gets
  // measured.
  ASSERT_TRUE(RunUntil([&] { return brain->ActiveVirtualCamera() == battle && !brain->IsBlending(); }, 8));
  const float radius = Arena::Instance()->Ground()->Size() * 0.5f;
  // Start beyond any screen position, so the first rim point replaces both. Their final difference
  // is the arena's height on screen, which must exceed 0.6 x 540 = 324 pixels.
  float lo = 1e9f, hi = -1e9f;
  for (int deg = 0; deg < 360; deg += 15) {
    float a = float(deg) * engine::Mathf::Deg2Rad;
    Vector3 rim = Vector3{std::sin(a), 0, std::cos(a)} * radius;
    EXPECT_TRUE(Inside(rim, 0.05f)) << deg;
    lo = std::min(lo, OnScreen(rim).y), hi = std::max(hi, OnScreen(rim).y);
  }
  // As tuned for portrait the arena took under half the height of a wide screen.
  EXPECT_GT((hi - lo) / float(Screen::height()), 0.6f);
}

}  // namespace
