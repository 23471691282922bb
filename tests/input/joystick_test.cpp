// The virtual joystick driven by injected pointer events through the real canvas, event system and camera, read
// back through its three events. The tuning is the tests' own: a 120-unit circle and a sensitivity of 1 unit.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/game_config.h"
#include "input/button_joystick_input.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/image.h"
#include "platform/canvas/input.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"

namespace {

using engine::GameObject;
using engine::Vector2;
namespace Input = engine::canvas::Input;
using QB::Game::Data::GameConfig;
using QB::Game::Input::ButtonJoystickBase;
using QB::Game::Input::ButtonJoystickInput;

// The gameplay canvas of the game scene: a full-screen touch area on a canvas drawn by a turned camera, one canvas
// unit to the pixel.
constexpr const char* k_Ui = R"({ "name": "UI", "children": [
  { "name": "UICamera", "position": [0, 30, -22], "rotation": [55, 0, 0], "components": [ { "type": "Camera" } ] },
  { "name": "Canvas", "components": [ { "type": "RectTransform" },
      { "type": "Canvas", "m_RenderMode": "ScreenSpaceCamera", "m_WorldCamera": "../UICamera", "m_PlaneDistance": 1 } ],
    "children": [ { "name": "Joystick", "components": [
        { "type": "RectTransform", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 1], "m_SizeDelta": [0, 0] },
        { "type": "Image", "m_Color": [1, 1, 1, 0], "m_RaycastTarget": true },
        { "type": "ButtonJoystickInput", "m_Self": ".", "m_GraphicData": { "Root": "Graphic", "Circle": "Graphic/Circle",
            "MousePosition": "Graphic/Knob", "m_CircleImage": "Graphic/Circle", "m_MousePositionImage": "Graphic/Knob" } } ],
      "children": [ { "name": "Graphic", "active": false,
          "components": [ { "type": "RectTransform", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 1], "m_SizeDelta": [0, 0] } ],
          "children": [
            { "name": "Circle", "components": [ { "type": "RectTransform" }, { "type": "Image", "m_RaycastTarget": false } ] },
            { "name": "Knob", "components": [ { "type": "RectTransform" }, { "type": "Image", "m_RaycastTarget": false } ] } ] } ] } ] } ] })";

// The arguments of one OnDrag: a unit direction from the centre, the power from 0 to 1, and the
// pointer in screen pixels.
struct Drag {
  Vector2 direction;
  float power;
  Vector2 screen;
};

class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the canvas is built. Its middle, (270, 480), is the origin of the joystick's
    // local positions, so a press at x = 200 reads as -70.
    engine::canvas::Screen::SetResolution(540, 960);
    engine::Assets::SetRoot(TEST_DATA_DIR);
    engine::Assets::ClearCache();
    // The distances below count on this value, so with other tuning the set-up stops here instead
    // of failing in odd places later.
    ASSERT_EQ(GameConfig::Current().Input.Joystick.Sensitivity, 1.f) << "the tests' own tuning";
    ui = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(k_Ui), "ui.json"));
    joystick = ui->transform().Find("Canvas/Joystick")->gameObject().GetComponent<ButtonJoystickInput>();
    // The events are static and outlive the fixture, while the callbacks capture this; the tokens
    // are kept so that TearDown can remove them.
    tokens.push_back({&ButtonJoystickBase::OnTapDown, ButtonJoystickBase::OnTapDown.AddCallback([this] {
                        log.push_back("down");
                      })});
    tokens.push_back({&ButtonJoystickBase::OnTapUp, ButtonJoystickBase::OnTapUp.AddCallback([this] {
                        log.push_back("up");
                      })});
    // OnDrag carries arguments and so has another type than the two tap events; its token cannot
    // go into the same list.
    dragToken = ButtonJoystickBase::OnDrag.AddCallback([this](Vector2 d, float p, Vector2 s) {
      log.push_back("drag");
      drags.push_back({d, p, s});
    });
    // Gives the new objects a frame to start and lay out before the first pointer event.
    Frame();
  }
  void TearDown() override {
    // The callbacks go first, so nothing raised while the objects are destroyed reaches the lists.
    // The assets are dropped after the objects that use them.
    for (auto& [event, token] : tokens) event->RemoveToken(token);
    ButtonJoystickBase::OnDrag.RemoveToken(dragToken);
    rt.DestroyAll();
    engine::Assets::ClearCache();
  }

  void Frame() { rt.RunFrame(1.f / 60); }
  // An injected event is handled when the next frame runs, so Down, Move and Up run one each. To
  // get two events into one frame, call Input directly.
  void Down(Vector2 p) { Input::InjectPointerDown(p), Frame(); }
  void Move(Vector2 p) { Input::InjectPointerMove(p), Frame(); }
  void Up(Vector2 p) { Input::InjectPointerUp(p), Frame(); }
  // A tolerance of 0 asks for exact equality, used where a value should be passed on without being
  // recalculated.
  static void ExpectNear(Vector2 actual, Vector2 expected, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
  }
  GameObject& Graphic() { return *joystick->Graphic().Root.Get(); }

  engine::Runtime rt;
  GameObject* ui = nullptr;
  ButtonJoystickInput* joystick = nullptr;
  // Holds the order of the three events; the arguments of the drags are in drags.
  std::vector<std::string> log;
  std::vector<Drag> drags;
  std::vector<std::pair<engine::Event<>*, uint64_t>> tokens;
  uint64_t dragToken = 0;
};

TEST_F(JoystickTest, AStaticCentreGivesDirectionAndPowerAndStopsTheKnobAtTheRim) {
  Down({150, 480});
  const Vector2 centre = joystick->CentrePosition();
  Move({210, 480});  // 60 right
  ASSERT_EQ(drags.size(), 1u);
  ExpectNear(drags[0].direction, {1, 0}, 1e-4f);
  // 60 of the circle's 120 units.
  EXPECT_NEAR(drags[0].power, 0.5f, 1e-3f);
  ExpectNear(drags[0].screen, {210, 480}, 0);

  Move({450, 480});  // 300 right
  ASSERT_EQ(drags.size(), 2u);
  EXPECT_NEAR(drags[1].power, 1, 1e-4f);
  ExpectNear(joystick->CentrePosition(), centre, 0);
  // The finger is 300 units out, but the knob stops at 120, the radius, and the static centre does
  // not move.
  ExpectNear(joystick->KnobPosition() - centre, {120, 0});
  ExpectNear(joystick->Graphic().MousePosition->anchoredPosition(), joystick->KnobPosition(), 0);
  ExpectNear(joystick->Graphic().Circle->anchoredPosition(), centre, 0);

  Move({150, 630});  // straight up from the centre, past the rim
  // The direction is taken from the centre. Taken from the knob's last place on the right rim it
  // would lean to the left.
  ExpectNear(drags.back().direction, {0, 1}, 1e-3f);
  EXPECT_NEAR(drags.back().power, 1, 1e-4f);
}

TEST_F(JoystickTest, AFollowingCentreIsDraggedBehindTheFinger) {
  GameConfig::Current().Input.Joystick.IsStatic = false;  // read on every use
  Down({100, 480});
  const Vector2 start = joystick->CentrePosition();
  Move({400, 480});  // 300 right
  // The centre moves just far enough to leave the finger on the rim: 300 - 120 = 180.
  ExpectNear(joystick->CentrePosition() - start, {180, 0});
  ExpectNear(joystick->KnobPosition() - start, {300, 0});
  EXPECT_NEAR(drags.back().power, 1, 1e-4f);
  Move({390, 480});  // back 10: inside the circle that followed
  ExpectNear(drags.back().direction, {1, 0}, 1e-4f);
  // The finger is now 290 from the start and the centre stays at 180, which leaves 110 of the 120
  // units.
  EXPECT_NEAR(drags.back().power, 110.f / 120, 1e-3f);
  ExpectNear(joystick->CentrePosition() - start, {180, 0});

  // Far off the screen the position is read as at 10000 pixels; the event still carries the raw one.
  Move({20000, 480});
  // The local position counts from the middle of the screen, 270 pixels in, so the limit reads as
  // 9730.
  EXPECT_NEAR(joystick->KnobPosition().x, 10000 - 270, 0.5f);
  ExpectNear(drags.back().screen, {20000, 480}, 0);
}

TEST_F(JoystickTest, MovesWithinTheSensitivityRaiseNoDrag) {
  Down({270, 480});
  for (int i = 0; i < 10; ++i) Frame();  // a resting finger
  // Half a unit, then 0.8, from the place where the knob was set; both are within the sensitivity
  // of 1, so the knob stays there.
  Move({270.5f, 480});
  Move({270, 480.8f});
  EXPECT_TRUE(drags.empty());
  Move({272, 480});  // 2 units from where the knob was last placed
  ASSERT_EQ(drags.size(), 1u);
  ExpectNear(drags[0].direction, {1, 0}, 1e-3f);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(drags.size(), 1u) << "listeners keep the last direction while the finger rests";
}

TEST_F(JoystickTest, ATapShowsTheJoystickWhereTheFingerWentDownAndRaisesNoDrag) {
  EXPECT_FALSE(Graphic().activeSelf());
  Down({200, 300});
  EXPECT_EQ(log, std::vector<std::string>{"down"});
  EXPECT_TRUE(joystick->IsDown());
  EXPECT_TRUE(Graphic().activeSelf());
  // The size is a diameter, twice the radius of 120.
  ExpectNear(joystick->Graphic().Circle->sizeDelta(), {240, 240}, 0);
  ExpectNear(joystick->Graphic().MousePosition->sizeDelta(), {40, 40}, 0);
  ExpectNear(joystick->Graphic().Circle->anchoredPosition(), joystick->CentrePosition(), 0);
  ExpectNear(joystick->KnobPosition(), joystick->CentrePosition(), 0);
  EXPECT_NEAR(joystick->CentrePosition().x, 200 - 270, 0.01f) << "local to the touch area, from its middle";
  EXPECT_NEAR(joystick->CentrePosition().y, 300 - 480, 0.01f);
  // Shown from transparent, then faded in linearly over 0.15 s.
  EXPECT_LT(joystick->Graphic().m_CircleImage->color().a, 0.5f * 0.2f);
  // Four more frames bring the fade to between 0.44 and 0.56, inside the bounds below even if it
  // began a frame late.
  for (int i = 0; i < 4; ++i) Frame();
  float half = joystick->Graphic().m_CircleImage->color().a / 0.5f;
  EXPECT_GT(half, 0.3f) << "fading, not set at once";
  EXPECT_LT(half, 0.7f);
  // Twelve frames or more are 0.2 s, past the end of the fade, so the colours must equal the tuned
  // ones exactly.
  for (int i = 0; i < 8; ++i) Frame();
  engine::Color circle = joystick->Graphic().m_CircleImage->color();
  engine::Color knob = joystick->Graphic().m_MousePositionImage->color();
  EXPECT_EQ(circle, (engine::Color{1, 0.5f, 0, 0.5f}));
  EXPECT_EQ(knob, (engine::Color{1, 0.5f, 0, 0.8f}));

  Up({200, 300});
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
  EXPECT_FALSE(joystick->IsDown());
  // Hiding happens with the release; there is no fade out to wait for.
  EXPECT_FALSE(Graphic().activeSelf());

  // Down and up within one frame.
  Input::InjectPointerDown({100, 100});
  // Both events wait for the same frame, which must still raise down and then up, without losing
  // the tap.
  Input::InjectPointerUp({100, 100});
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "down", "up"}));
  EXPECT_TRUE(drags.empty());

  GameConfig::Current().Input.Joystick.Visiable = false;
  Down({100, 100});
  EXPECT_FALSE(Graphic().activeSelf()) << "taps still count, nothing is shown";
  EXPECT_EQ(log.back(), "down");
  Up({100, 100});
}

TEST_F(JoystickTest, WithoutAnActiveCameraPositionsReadZeroAndOnlyTapsCount) {
  struct Case {
    const char* name;
    // Takes the camera away. The cases run in order on one joystick, so the second has to undo the
    // first.
    std::function<void()> cut;
  } cases[] = {
      {"camera switched off", [&] { ui->transform().Find("UICamera")->gameObject().SetActive(false); }},
      {"no camera given", [&] {
         // Switched on again so that the missing reference is the one cause under test.
         ui->transform().Find("UICamera")->gameObject().SetActive(true);
         ui->transform().Find("Canvas")->gameObject().GetComponent<engine::canvas::Canvas>()->SetWorldCamera(nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.cut();
    log.clear();
    Frame();
    Down({200, 300});
    ExpectNear(joystick->CentrePosition(), {0, 0}, 0);
    Move({400, 300});
    Move({100, 700});
    // With no camera both moves read as (0, 0), the same place as the press, so the distance stays
    // within the sensitivity and no drag is raised.
    ExpectNear(joystick->KnobPosition(), {0, 0}, 0);
    Up({100, 700});
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
  }
}

TEST_F(JoystickTest, AFingerAlreadyDownWhenTheAreaSwitchesOnTakesControlAtOnce) {
  GameObject& area = joystick->gameObject();
  area.SetActive(false);
  Down({200, 480});
  EXPECT_TRUE(log.empty());
  area.SetActive(true);
  // Checked before a frame runs: the tap-down is raised inside SetActive.
  EXPECT_EQ(log, std::vector<std::string>{"down"});
  EXPECT_TRUE(joystick->IsDown());
  Move({260, 480});
  ASSERT_EQ(drags.size(), 1u);
  // The centre was put under the waiting finger at x = 200, so 60 units to the right are half the
  // radius.
  EXPECT_NEAR(drags[0].power, 0.5f, 1e-3f);
  Up({260, 480});
  EXPECT_EQ(log, (std::vector<std::string>{"down", "drag", "up"}));
  EXPECT_FALSE(Graphic().activeSelf());

  // Switched off while held: the routine stops and no tap-up is raised, then or at the release.
  area.SetActive(false);
  // Pressed while the area is off; switching it on raises the second "down", and switching it off
  // again ends the hold.
  Down({200, 480});
  area.SetActive(true);
  area.SetActive(false);
  Up({200, 480});
  Frame();
  // One new "down" and no "up", so a listener cannot count on the two coming in pairs when the
  // area is switched off.
  EXPECT_EQ(log, (std::vector<std::string>{"down", "drag", "up", "down"}));
  area.SetActive(true);
  Frame();
  EXPECT_FALSE(joystick->IsDown()) << "enabling resets it";
  EXPECT_FALSE(Graphic().activeSelf());
}

}  // namespace
