/*
 * Turns a press and its movement into tap and drag events and places the joystick's graphics. A
 * press begins in pointerDown, either from a pointer event or from a finger found already down on
 * enabling; Update then follows the pointer until pointerUp. Positions are kept in the local space
 * of m_Self, and the knob and centre positions together determine direction and power.
 */
#include "input/button_joystick_input.h"

#include <algorithm>
#include <cmath>

#include "core/game_config.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/image.h"
#include "platform/canvas/input.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/render/camera.h"

namespace QB::Game::Input {

using engine::Vector2;

namespace {
const auto& joystick() { return Data::GameConfig::Current().Input.Joystick; }
constexpr float k_ScreenClamp = 10000;
constexpr float k_FadeIn = 0.15f;

// The lambdas hold a reference, not the raw pointer, so an image destroyed during the fade is
// skipped. They write alpha alone and leave the colour set by Show.
engine::tween::Tween fadeTo(engine::canvas::Image* image, float alpha) {
  engine::Ref<engine::canvas::Image> ref(image);
  return engine::tween::To([ref] { return ref ? ref->color().a : 0.f; },
                           [ref](float a) {
                             if (!ref) return;
                             engine::Color c = ref->color();
                             c.a = a;
                             ref->SetColor(c);
                           },
                           alpha, k_FadeIn)
      .SetEase(engine::tween::Ease::Linear)
      .SetTarget(image);
}
}  // namespace

// Old fades are stopped before alpha returns to 0; otherwise a quick second press would leave two
// tweens writing the same alpha. The circle's size is a diameter: a power radius of 100 makes it
// 200 wide, so the knob reaches its edge at full power.
void ButtonJoystickInput::GraphicData::Show() {
  const auto& g = joystick().Graphics;
  float radius = joystick().PowerRadius;
  if (auto* m = MousePosition.Get()) m->SetSizeDelta({g.RaidusIndicator, g.RaidusIndicator});
  if (auto* c = Circle.Get()) c->SetSizeDelta({2 * radius, 2 * radius});
  m_CircleTween.Kill();
  m_MouseTween.Kill();
  if (auto* root = Root.Get()) root->SetActive(true);
  engine::Color start = g.Color;
  start.a = 0;
  if (auto* img = m_CircleImage.Get()) {
    img->SetColor(start);
    m_CircleTween = fadeTo(img, g.TransparencyStroke);
  }
  if (auto* img = m_MousePositionImage.Get()) {
    img->SetColor(start);
    m_MouseTween = fadeTo(img, g.TransparencyIndicator);
  }
}

void ButtonJoystickInput::GraphicData::Hide() {
  m_CircleTween.Kill();
  m_MouseTween.Kill();
  if (auto* root = Root.Get()) root->SetActive(false);
}

void ButtonJoystickInput::GraphicData::Reflect(engine::Reflector& r) {
  r.Field("Root", Root);
  r.Field("Circle", Circle);
  r.Field("MousePosition", MousePosition);
  r.Field("m_CircleImage", m_CircleImage);
  r.Field("m_MousePositionImage", m_MousePositionImage);
}

void ButtonJoystickInput::Reflect(engine::Reflector& r) {
  r.Field("m_GraphicData", m_GraphicData);
  r.Field("m_Self", m_Self);
  r.Require("m_Self");
}

// Gives the pointer in m_Self's local space, or (0, 0) when the canvas, an active camera or the
// rectangle is missing, or when the conversion fails.
Vector2 ButtonJoystickInput::getMousePosition() {
  if (!m_CanvasSearched) {
    m_CanvasSearched = true;
    m_Canvas = GetComponentInParent<engine::canvas::Canvas>();
  }
  Vector2 local{0, 0};
  engine::canvas::Canvas* canvas = m_Canvas.Get();
  engine::render::Camera* cam = canvas ? canvas->worldCamera() : nullptr;
  engine::canvas::RectTransform* self = m_Self.Get();
  if (canvas && cam && cam->gameObject().activeInHierarchy() && self) {
    engine::Vector3 p = engine::canvas::Input::mousePosition();
    // Limits only the point used for the conversion; the drag event sends the pointer position
    // unclamped.
    m_DummyMousePosition = {std::clamp(p.x, -k_ScreenClamp, k_ScreenClamp), std::clamp(p.y, -k_ScreenClamp, k_ScreenClamp)};
    if (engine::canvas::ScreenPointToLocalPointInRectangle(*self, m_DummyMousePosition, cam, m_DummyLocalPoint))
      local = m_DummyLocalPoint;
  }
  return local;
}

void ButtonJoystickInput::OnPointerDown(engine::canvas::PointerEventData&) { pointerDown(); }
void ButtonJoystickInput::OnPointerUp(engine::canvas::PointerEventData&) { pointerUp(); }

// Knob and centre start at the same point, so the press begins with no direction and no power.
// This state is reset before the event is raised, so listeners that read the accessors do not see
// the previous drag.
void ButtonJoystickInput::pointerDown() {
  m_IsDown = true;
  Vector2 p = getMousePosition();
  m_MousePosition = p;
  m_CentrePosition = p;
  m_Drag = {0, 0};
  m_Power = 0;
  if (joystick().Visiable) m_GraphicData.Show();
  sendTapDownEvent();
  updateGraphic();
}

// Direction and power are left as they were, so a tap-up listener can still read the final aim.
void ButtonJoystickInput::pointerUp() {
  m_GraphicData.Hide();
  m_IsDown = false;
  sendTapUpEvent();
}

// Movement is measured per axis from the last accepted position, not from the last frame, so a
// slow drag adds up until it passes the sensitivity.
void ButtonJoystickInput::Update() {
  if (!m_IsDown) return;
  const auto& cfg = joystick();
  Vector2 p = getMousePosition();
  m_NewMousePosition = p;
  // A resting finger sends nothing: listeners keep the last direction and power.
  if (!(std::fabs(p.x - m_MousePosition.x) > cfg.Sensitivity || std::fabs(p.y - m_MousePosition.y) > cfg.Sensitivity)) {
    updateGraphic();
    return;
  }
  m_MousePosition = p;
  Vector2 r = p - m_CentrePosition;
  m_MouseRelevancePos = r;
  if (r.magnitude() > cfg.PowerRadius) {
    r = r.normalized();
    // With radius 100, centre (0, 0) and the finger at (150, 0), static mode pulls the knob back
    // to (100, 0); otherwise the centre follows to (50, 0). Both leave a drag of length 100.
    if (cfg.IsStatic) {
      m_MousePosition = m_CentrePosition + r * cfg.PowerRadius;
    } else {
      m_CentrePosition = m_MousePosition - r * cfg.PowerRadius;
    }
  }
  m_Drag = m_MousePosition - m_CentrePosition;
  // Power needs the drag's length, so it is taken before the vector is normalised: 50 at radius
  // 100 gives 0.5. The check avoids dividing by a zero radius.
  m_Power = cfg.PowerRadius > 0 ? m_Drag.magnitude() / cfg.PowerRadius : 0.f;
  m_Drag = m_Drag.normalized();
  engine::Vector3 raw = engine::canvas::Input::mousePosition();
  sendDragEvent(m_Drag, m_Power, {raw.x, raw.y});
  updateGraphic();
}

void ButtonJoystickInput::updateGraphic() {
  if (auto* m = m_GraphicData.MousePosition.Get()) m->SetAnchoredPosition(m_MousePosition);
  if (auto* c = m_GraphicData.Circle.Get()) c->SetAnchoredPosition(m_CentrePosition);
}

// The pressed flag is cleared before the coroutine starts, because the coroutine may begin a press
// that a later reset would cancel.
void ButtonJoystickInput::OnEnable() {
  if (auto* root = m_GraphicData.Root.Get()) root->SetActive(false);
  m_IsDown = false;
  StartCoroutine(touchAlreadyDown());
}

engine::Routine ButtonJoystickInput::touchAlreadyDown() {
  // A finger already on the screen when the area switches on takes control at once.
  if (!engine::canvas::Input::GetMouseButton(0)) co_return;
  // This press did not come through OnPointerDown, so its release is polled frame by frame.
  pointerDown();
  while (!engine::canvas::Input::GetMouseButtonUp(0)) co_await engine::NextFrame();
  pointerUp();
}

}  // namespace QB::Game::Input

ENGINE_REGISTER_COMPONENT(QB::Game::Input::ButtonJoystickInput);
