/*
 * Plays the looping firework show once the level is won. While enabled, it remembers the player's
 * ball from the ball-inited event, and the completion event starts one coroutine that waits, moves
 * to that ball and bursts the particle effects in the order BuildOrder returned. The ball must
 * therefore announce itself while this component is enabled, or the show stays where the template
 * put it.
 */
#include "game/balls/level_win_effect.h"

#include <algorithm>

#include "core/game_manager_base.h"
#include "game/balls/ball_base.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/render/particle_system.h"

namespace QB::Game::Objects {

using Characters::CharacterBase;
using TovrinSDKSlim::GameManagerV1::GameManagerBase;

std::vector<int> LevelWinEffect::BuildOrder(int i_Count) {
  std::vector<int> order;
  for (int i = 0; i < i_Count; ++i) {
    if (order.empty()) {
      order.push_back(i);
    } else {
      // For a count of 3 the list grows from 0 to 1 0, then to 2 1 0 or 1 2 0.
      order.insert(order.begin() + engine::Random::Range(0, int(order.size())), i);
    }
  }
  return order;
}

void LevelWinEffect::Awake() { initRefs(); }

void LevelWinEffect::initRefs() {
  if (!m_Particles.empty()) return;
  for (engine::render::ParticleSystem* p : GetComponentsInChildren<engine::render::ParticleSystem>(true))
    m_Particles.emplace_back(p);
}

void LevelWinEffect::OnEnable() {
  m_Subscriptions.Add(BallBase::OnInited, this, &LevelWinEffect::ballInitedCallback);
  m_Subscriptions.Add(GameManagerBase::OnLevelCompleted, this, &LevelWinEffect::levelCompletedCallback);
}

void LevelWinEffect::OnDisable() {
  m_Subscriptions.Clear();
}

void LevelWinEffect::ballInitedCallback(BallBase* i_Ball) {
  if (i_Ball && i_Ball->TypeCharacter() == CharacterBase::eType::Player) m_Ball = i_Ball;
}

void LevelWinEffect::levelCompletedCallback() {
  if (m_Routine.IsRunning()) return;  // one show per level, however often completion is announced
  m_Routine = StartCoroutine(effectRoutine());
}

engine::Routine LevelWinEffect::effectRoutine() {
  if (m_DelayToStart > 0) co_await engine::WaitForSeconds(m_DelayToStart);
  // The ball's place is read once, after the delay, so the show does not follow a ball that moves
  // later.
  if (BallBase* ball = m_Ball.Get()) transform().SetPosition(ball->transform().position());
  const std::vector<int> order = BuildOrder(int(m_Particles.size()));
  if (order.empty()) co_return;  // nothing to burst; the template is expected to hold at least one effect
  // Starting at 1 makes the second entry burst first: 2 1 0 plays as 1, 0, 2 and repeats. With a
  // single effect 1 % 1 is 0, so it simply replays.
  for (size_t k = 1;; ++k) {
    if (engine::render::ParticleSystem* p = m_Particles[size_t(order[k % order.size()])].Get()) p->Play();
    co_await engine::WaitForSeconds(std::max(m_DelayPer, k_MinDelayPer));
  }
}

void LevelWinEffect::Reflect(engine::Reflector& r) {
  r.Field("m_Particles", m_Particles);
  r.Field("m_DelayToStart", m_DelayToStart);
  r.Field("m_DelayPer", m_DelayPer);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::LevelWinEffect);
