/*
 * Stops the drive on entry, then waits out the drawn delay in a routine and asks for the next
 * state.
 */
#include "game/balls/ai/ball_ai_idle.h"

#include "game/balls/ball_base.h"
#include "game/balls/ball_enemy.h"
#include "platform/engine/game_object.h"

namespace QB::Game::Objects {

void BallAIIdle::OnEnable() {
  BallAIBase::OnEnable();
  if (BallBase* ball = m_BallBase.Get()) {
    ball->SetMovePower(0);
    ball->SetMoveDir(engine::Vector3::zero());
  }
  StartCoroutine(delayRoutine());
}

engine::Routine BallAIIdle::delayRoutine() {
  float delay = m_DelayToStartNewState.Value();
  if (delay > 0) {
    co_await engine::WaitForSeconds(delay);
  } else if (BallEnemy* enemy = m_BallEnemy.Get(); enemy && enemy->SwitchDepth() >= BallEnemy::k_MaxSwitchDepth) {
    co_await engine::NextFrame();
  }
  startNewState();
}

void BallAIIdle::Reflect(engine::Reflector& r) {
  BallAIBase::Reflect(r);
  r.Field("m_DelayToStartNewState", m_DelayToStartNewState);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallAIIdle);
ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallAIFirstIdle);
