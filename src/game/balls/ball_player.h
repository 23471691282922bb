#pragma once
// Steers the player's ball with the joystick: a drag sets the direction on the ground as seen by the main camera and
// the power; touching down or lifting the finger stops driving. A won level ends input for the rest of the ball's
// life.
#include "game/balls/ball_controller.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"

namespace QB::Game::Objects {

class BallPlayer : public BallController {
 public:
  bool IsInputWorks() const { return m_IsInputWorks; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void tapDownCallback();
  void tapUpCallback();
  void dragCallback(engine::Vector2 i_Drag, float i_Power, engine::Vector2 i_MouseScreenPosition);
  void levelCompletedCallback();

  bool m_IsInputWorks = true;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::Objects
