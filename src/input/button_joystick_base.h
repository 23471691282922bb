#pragma once
// The joystick's three class-wide events. The joystick talks to no particular object: the player's crowd-phase
// controller and the player's ball controller listen.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"

namespace QB::Game::Input {

class ButtonJoystickBase : public engine::Component {
 public:
  inline static engine::Event<> OnTapDown;
  inline static engine::Event<> OnTapUp;
  // Direction (unit vector in the touch area's plane, x right, y up, or zero), power 0..1, raw pointer position.
  inline static engine::Event<engine::Vector2, float, engine::Vector2> OnDrag;

 protected:
  void sendTapDownEvent() { OnTapDown.Raise(); }
  void sendTapUpEvent() { OnTapUp.Raise(); }
  void sendDragEvent(engine::Vector2 i_Drag, float i_Power, engine::Vector2 i_MouseScreenPosition) {
    OnDrag.Raise(i_Drag, i_Power, i_MouseScreenPosition);
  }
};

}  // namespace QB::Game::Input
