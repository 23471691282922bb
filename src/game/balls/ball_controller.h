#pragma once
// What steers a ball: the player's joystick or the enemy AI. It sits on the ball object and talks to the ball only
// through SetMoveDir and SetMovePower.
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace QB::Game::Objects {

class BallBase;

class BallController : public engine::Component {
 public:
  // The ball died: stop steering it.
  virtual void Died() {}
  BallBase* Ball() const { return m_Ball.Get(); }
  void Reflect(engine::Reflector& r) override;

 protected:
  // A template that leaves m_Ball out steers the ball on the controller's own object.
  void Awake() override;

  engine::Ref<BallBase> m_Ball;
};

}  // namespace QB::Game::Objects
