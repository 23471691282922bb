/*
 * Declares the touch area that feeds the base class's static events. Pointer callbacks open and
 * close a press, and Update recomputes the drag in between. The accessors expose the same state
 * for code that polls instead of listening, and they keep the last drag after a release.
 */
#pragma once
// The full-screen touch area of the joystick: where a finger goes down, a circle and an indicator appear; dragging
// away from the centre gives a direction and a power from 0 to 1.
#include "input/button_joystick_base.h"
#include "platform/canvas/pointer_events.h"
#include "platform/engine/object.h"
#include "platform/tween/tween.h"

namespace engine::canvas {
class Canvas;
class Image;
class RectTransform;
}  // namespace engine::canvas

namespace QB::Game::Input {

class ButtonJoystickInput : public ButtonJoystickBase,
                            public engine::canvas::IPointerDownHandler,
                            public engine::canvas::IPointerUpHandler {
 public:
  // The scene objects that draw the joystick, with their running fades. The rectangles serve for
  // size and position, the images for colour and alpha.
  struct GraphicData {
    engine::Ref<engine::GameObject> Root;
    engine::Ref<engine::canvas::RectTransform> Circle;
    engine::Ref<engine::canvas::RectTransform> MousePosition;
    engine::Ref<engine::canvas::Image> m_CircleImage;
    engine::Ref<engine::canvas::Image> m_MousePositionImage;
    engine::tween::Tween m_CircleTween, m_MouseTween;

    void Show();
    void Hide();
    void Reflect(engine::Reflector& r);
  };

  void OnPointerDown(engine::canvas::PointerEventData& i_Data) override;
  void OnPointerUp(engine::canvas::PointerEventData& i_Data) override;

  bool IsDown() const { return m_IsDown; }
  // In m_Self's local units, like CentrePosition; in static mode it is held at the power radius
  // when the finger goes further.
  engine::Vector2 KnobPosition() const { return m_MousePosition; }
  engine::Vector2 CentrePosition() const { return m_CentrePosition; }
  engine::Vector2 DragDirection() const { return m_Drag; }
  float Power() const { return m_Power; }
  const GraphicData& Graphic() const { return m_GraphicData; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void pointerDown();
  void pointerUp();
  engine::Vector2 getMousePosition();
  void updateGraphic();
  engine::Routine touchAlreadyDown();

  GraphicData m_GraphicData;
  // The rectangle whose local space the positions use; Reflect marks it as required.
  engine::Ref<engine::canvas::RectTransform> m_Self;
  bool m_IsDown = false;
  engine::Vector2 m_MousePosition, m_CentrePosition, m_Drag;
  float m_Power = 0;
  engine::Vector2 m_NewMousePosition, m_MouseRelevancePos;
  // Working values of getMousePosition: the converted point and the clamped screen point.
  engine::Vector2 m_DummyLocalPoint, m_DummyMousePosition;
  engine::Ref<engine::canvas::Canvas> m_Canvas;
  // Set at the first lookup even if no canvas was found, so the parent search runs only once.
  bool m_CanvasSearched = false;
};

}  // namespace QB::Game::Input
