/*
 * Drives the ball towards one target per entry into the state. OnEnable draws the time and power
 * and asks the subclass's getNewTarget for the point; Update then steers straight at it each frame
 * until the ball arrives or the time runs out, and hands over to the next state. Subclasses differ
 * only in which Arena query supplies the target.
 */
#include "game/balls/ai/ball_ai_move.h"

#include "game/arena/arena.h"
#include "game/balls/ball_base.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace QB::Game::Objects {

using engine::Vector3;

void BallAIMove::OnEnable() {
  BallAIBase::OnEnable();
  // Has to precede getNewTarget, which falls back to the world origin while the arena is unset.
  if (!m_Arena) m_Arena = Arena::Instance();
  m_TimeToNewPointNow = m_TimeToNewPoint.Value();
  float power = m_MovePower.Value();
  if (BallBase* ball = m_BallBase.Get()) ball->SetMovePower(power);
  // Fixed for the whole move: the ball does not re-aim at a target that moves on.
  m_Target = getNewTarget();
  // Levelled with the ball, so the height of the chosen point does not count towards the arrival
  // distance.
  m_Target.y = transform().position().y;
}

void BallAIMove::Update() {
  m_TimeToNewPointNow -= engine::Time::deltaTime();
  Vector3 toTarget = m_Target - transform().position();
  if (toTarget.sqrMagnitude() < k_ReachDistance * k_ReachDistance || m_TimeToNewPointNow < 0) {
    // Drawing this same state changes nothing, so the draw repeats next frame.
    startNewState();
    // Another state may be driving the ball by now, so this one must not set a direction any more.
    return;
  }
  toTarget.y = 0;
  if (BallBase* ball = m_BallBase.Get()) ball->SetMoveDir(toTarget.normalized());
}

void BallAIMove::Reflect(engine::Reflector& r) {
  BallAIBase::Reflect(r);
  r.Field("m_TimeToNewPoint", m_TimeToNewPoint);
  r.Field("m_MovePower", m_MovePower);
  r.Field("m_Arena", m_Arena);
}

Vector3 BallAIMoveToPlayer::getNewTarget() {
  Arena* arena = m_Arena.Get();
  BallBase* ball = m_BallBase.Get();
  return arena && ball ? arena->GetAttackToPlayerPosition(ball) : Vector3::zero();
}

Vector3 BallAIMoveToRandomEnemy::getNewTarget() {
  Arena* arena = m_Arena.Get();
  BallBase* ball = m_BallBase.Get();
  return arena && ball ? arena->GetAttackToEnemyPosition(ball) : Vector3::zero();
}

Vector3 BallAIMoveToRandomPoint::getNewTarget() {
  Arena* arena = m_Arena.Get();
  return arena ? arena->GetRandomPoint(transform().position(), m_RadiusMove) : Vector3::zero();
}

void BallAIMoveToRandomPoint::Reflect(engine::Reflector& r) {
  BallAIMove::Reflect(r);
  r.Field("m_RadiusMove", m_RadiusMove);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallAIMove);
ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallAIMoveToPlayer);
ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallAIMoveToRandomEnemy);
ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallAIMoveToRandomPoint);
