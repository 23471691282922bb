/*
 * Draws the successor of an AI state by weighted chance and passes it to the owning BallEnemy.
 * Derived states call startNewState when they are finished; without an owner it does nothing.
 */
#include "game/balls/ai/ball_ai_base.h"

#include <algorithm>

#include "game/balls/ball_base.h"
#include "game/balls/ball_enemy.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"

namespace QB::Game::Objects {

BallAIBase::eState BallAIBase::StartAIChancesData::GetNewRandom() const {
  int total = 0;
  for (const StartAIChanceData& d : m_StartAIChanceDatas) total += std::max(d.Chance, 0);
  int r = engine::Random::Range(0, total);  // 0 when total is 0
  for (const StartAIChanceData& d : m_StartAIChanceDatas) {
    // The draw is walked down through the weights: with weights 1 and 3 and a draw of 2, the first
    // entry leaves 1 and the second -2, so the second wins.
    r -= std::max(d.Chance, 0);
    if (r < 0) return d.State;
  }
  return eState::Idle;
}

void BallAIBase::Awake() {
  if (!m_BallEnemy) m_BallEnemy = GetComponentInParent<BallEnemy>();
  if (!m_BallBase) m_BallBase = GetComponentInParent<BallBase>();
}

void BallAIBase::startNewState() {
  if (BallEnemy* enemy = m_BallEnemy.Get()) enemy->StartAIState(m_StartAIChancesData.GetNewRandom());
}

void BallAIBase::Reflect(engine::Reflector& r) {
  r.Field("m_BallEnemy", m_BallEnemy);
  r.Field("m_BallBase", m_BallBase);
  r.Field("m_StartAIChancesData", m_StartAIChancesData);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallAIBase);
