// The input manager on the real runtime and the canvas's pointer and key queue. Every frame is one physics step
// (0.02 s). The tests' tuning has DragSensitivity (2, 0.5), so a swapped or dropped axis shows.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/canvas/input.h"
#include "platform/canvas/screen.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "ui/input_manager.h"

namespace {

using engine::Vector2;
namespace Input = engine::canvas::Input;
namespace Screen = engine::canvas::Screen;
using engine::canvas::KeyCode;
using TovrinSDKSlim::InputManager;

// Pointer and key events are injected into the canvas's queue and take effect when the next frame
// runs, so each step is an injection followed by Frame. The scene holds only the input manager and
// no press catcher, so the tests call InputDown and InputUp themselves. Drag is measured from the
// press and DeltaDrag over the last step, both in inches times the sensitivity.
constexpr float k_Step = 0.02f;

class InputManagerTest : public ::testing::Test {
 protected:
  // The density and the debug flag are global, so their values are saved here for TearDown to
  // restore.
  void SetUp() override {
    engine::Assets::SetRoot(TEST_DATA_DIR);
    engine::Assets::ClearCache();
    m_Dpi = Screen::dpi();
    m_WasDebugBuild = engine::Application::isDebugBuild();
    Screen::SetResolution(540, 960);
  }
  void TearDown() override {
    rt.DestroyAll();
    Screen::SetDpi(m_Dpi);
    engine::Application::SetDebugBuild(m_WasDebugBuild);
    engine::Assets::ClearCache();
  }

  // The density is set before the component exists, so that the screen data it works out uses this
  // value.
  InputManager& Launch(float dpi) {
    Screen::SetDpi(dpi);
    InputManager* input = engine::GameObject::Create("Input")->AddComponent<InputManager>();
    Frame();
    return *input;
  }
  void Frame() { rt.RunFrame(k_Step); }
  static void ExpectNear(Vector2 actual, Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  }

  engine::Runtime rt;
  float m_Dpi = 0;
  bool m_WasDebugBuild = false;
};

TEST_F(InputManagerTest, ADragIsTheSamePhysicalDistanceOnEveryDensity) {
  struct Case {
    float reported;
    float finalDpi;
  };
  // A reported density of 0 means unknown and falls back to 320; the other values are used as they
  // are.
  for (Case c : {Case{0, 320}, Case{400, 400}, Case{160, 160}}) {
    SCOPED_TRACE(c.reported);
    InputManager& input = Launch(c.reported);
    const auto& screen = input.GetScreenData();
    EXPECT_EQ(screen.OriginalDPI, c.reported);
    EXPECT_EQ(screen.FinalDPI, c.finalDpi);
    ExpectNear(screen.FinalRes, {540, 960});
    ExpectNear(screen.ScreenSizeInch, {540 / c.finalDpi, 960 / c.finalDpi});
    ExpectNear(screen.ScreenSizeCm, {540 / c.finalDpi * 2.54f, 960 / c.finalDpi * 2.54f});

    Input::InjectPointerDown({100, 100});
    Frame();
    input.InputDown();
    Input::InjectPointerMove({100 + c.finalDpi, 100 + c.finalDpi / 2});  // one inch right, half an inch up
    Frame();
    // One inch right times 2 gives 2, and half an inch up times 0.5 gives 0.25, whatever the
    // density.
    ExpectNear(input.Drag(), {1 * 2.f, 0.5f * 0.5f});
    ExpectNear(input.DeltaDrag(), input.Drag());
    // The queue outlives this runtime, so the pointer is released before the next density starts
    // with a new press.
    Input::InjectPointerUp({100 + c.finalDpi, 100 + c.finalDpi / 2});
    Frame();
    rt.DestroyAll();
  }
}

TEST_F(InputManagerTest, APressIsFollowedStepByStepUntilItsRelease) {
  InputManager& input = Launch(400);
  EXPECT_FALSE(input.IsInputDown());
  Input::InjectPointerDown({200, 300});
  Frame();
  input.InputDown();
  EXPECT_TRUE(input.IsInputDown());
  Frame();
  ExpectNear(input.Drag(), {0, 0});
  ExpectNear(input.DeltaDrag(), {0, 0});

  Input::InjectPointerMove({240, 300});
  Frame();
  Input::InjectPointerMove({240, 380});
  Frame();
  // At 400 dots per inch, 40 pixels right give 0.1 inch x 2 = 0.2 and 80 pixels up give 0.2 inch x
  // 0.5 = 0.1. DeltaDrag has only the second part, since the move right belonged to the step
  // before.
  ExpectNear(input.Drag(), {40 * 2 / 400.f, 80 * 0.5f / 400.f});
  // Only the last step's movement.
  ExpectNear(input.DeltaDrag(), {0, 80 * 0.5f / 400.f});
  Frame();
  // Held still: no step movement, the drag stays.
  ExpectNear(input.DeltaDrag(), {0, 0});
  ExpectNear(input.Drag(), {40 * 2 / 400.f, 80 * 0.5f / 400.f});

  // The pointer itself is still held down in the queue. The move that follows shows that the drag
  // depends on InputDown and InputUp, not on the pointer's state.
  input.InputUp();
  EXPECT_FALSE(input.IsInputDown());
  ExpectNear(input.Drag(), {0, 0});
  ExpectNear(input.DeltaDrag(), {0, 0});
  Input::InjectPointerMove({500, 900});
  Frame();
  ExpectNear(input.Drag(), {0, 0});  // no press, no drag
  Input::InjectPointerUp({500, 900});
  Frame();
}

TEST_F(InputManagerTest, TheWKeyPicksUpAllOncePerPressInDebugBuildsOnly) {
  for (bool debug : {true, false}) {
    SCOPED_TRACE(debug ? "debug build" : "release build");
    engine::Application::SetDebugBuild(debug);
    Launch(0);
    int raised = 0;
    uint64_t token = InputManager::OnPickupAllDebug.AddCallback([&] { ++raised; });
    Input::InjectKeyDown(KeyCode::W);
    // Three frames with the key held must count as one press.
    for (int i = 0; i < 3; ++i) Frame();  // held
    Input::InjectKeyUp(KeyCode::W);
    Frame();
    // A second press, this time with another key held, makes the total 2.
    Input::InjectKeyDown(KeyCode::Q);
    Input::InjectKeyDown(KeyCode::W);
    Frame();
    Input::InjectKeyUp(KeyCode::W);
    Input::InjectKeyUp(KeyCode::Q);
    Frame();
    // The event is static and the callback refers to a local counter, so it is removed within the
    // same iteration.
    InputManager::OnPickupAllDebug.RemoveToken(token);
    EXPECT_EQ(raised, debug ? 2 : 0);
    rt.DestroyAll();
  }
}

}  // namespace
