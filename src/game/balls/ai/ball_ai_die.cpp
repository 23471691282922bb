/*
 * Cuts the ball's move power to zero on entry and starts no further state.
 */
#include "game/balls/ai/ball_ai_die.h"

#include "game/balls/ball_base.h"
#include "platform/engine/game_object.h"

namespace QB::Game::Objects {

void BallAIDie::OnEnable() {
  BallAIBase::OnEnable();
  if (BallBase* ball = m_BallBase.Get()) ball->SetMovePower(0);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallAIDie);
