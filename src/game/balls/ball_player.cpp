#include "game/balls/ball_player.h"

#include "core/game_manager_base.h"
#include "game/balls/ball_base.h"
#include "input/button_joystick_base.h"
#include "platform/engine/game_object.h"
#include "platform/render/camera.h"

namespace QB::Game::Objects {

using engine::Quaternion;
using engine::Vector3;
using Input::ButtonJoystickBase;
using TovrinSDKSlim::GameManagerV1::GameManagerBase;

void BallPlayer::OnEnable() {
  BallController::OnEnable();
  m_Subscriptions.Add(ButtonJoystickBase::OnTapDown, this, &BallPlayer::tapDownCallback);
  m_Subscriptions.Add(ButtonJoystickBase::OnTapUp, this, &BallPlayer::tapUpCallback);
  m_Subscriptions.Add(ButtonJoystickBase::OnDrag, this, &BallPlayer::dragCallback);
  m_Subscriptions.Add(GameManagerBase::OnLevelCompleted, this, &BallPlayer::levelCompletedCallback);
}

void BallPlayer::OnDisable() {
  BallController::OnDisable();
  m_Subscriptions.Clear();
}

// The finger touching down stops the drive but keeps the heading, so a quick re-drag does not turn the ball.
void BallPlayer::tapDownCallback() {
  if (!m_IsInputWorks) return;
  if (BallBase* ball = m_Ball.Get()) ball->SetMovePower(0);
}

void BallPlayer::tapUpCallback() {
  if (!m_IsInputWorks) return;
  if (BallBase* ball = m_Ball.Get()) {
    ball->SetMovePower(0);
    ball->SetMoveDir(Vector3::zero());  // no direction: the body brakes
  }
}

void BallPlayer::dragCallback(engine::Vector2 i_Drag, float i_Power, engine::Vector2 i_MouseScreenPosition) {
  if (!m_IsInputWorks) return;
  BallBase* ball = m_Ball.Get();
  if (!ball) return;
  // Up on the screen is away from the camera on the ground, whatever the camera's tilt.
  Quaternion view = Quaternion::identity();
  if (engine::render::Camera* cam = engine::render::Camera::main()) view = cam->transform().rotation();
  Vector3 dir = view * Vector3{i_Drag.x, i_Drag.y, 0};
  dir.y = 0;
  ball->SetMoveDir(dir.normalized());
  ball->SetMovePower(i_Power);
}

void BallPlayer::levelCompletedCallback() {
  if (BallBase* ball = m_Ball.Get()) {
    ball->SetMovePower(0);
    ball->SetMoveDir(Vector3::zero());
  }
  m_IsInputWorks = false;
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallPlayer);
