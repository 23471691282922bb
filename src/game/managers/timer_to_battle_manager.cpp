/*
 * Runs an elapsed-time count that the level start arms and a game reset disarms. While armed,
 * Update adds the frame's time and then raises either the progress event or, at the end, the
 * completion event. Both callbacks stay subscribed only between OnEnable and OnDisable.
 */
#include "game/managers/timer_to_battle_manager.h"

#include "core/game_config.h"
#include "core/game_manager.h"

namespace QB::Game::Managers {

using TovrinSDKSlim::GameManagerV1::GameManagerBase;

namespace {
const auto& timerData() { return Data::GameConfig::Current().GamePlay.TimerToBalls; }
}  // namespace

float TimerToBattleManager::Progression() const {
  float total = timerData().Time;
  return total != 0 ? m_TimeNow / total : 0.f;
}

void TimerToBattleManager::OnEnable() {
  Singleton::OnEnable();
  m_Subscriptions.Add(GameManagerBase::OnLevelStarted, this, &TimerToBattleManager::levelStartedCallback);
  m_Subscriptions.Add(GameManagerBase::OnGameReset, this, &TimerToBattleManager::gameResetCallback);
}

void TimerToBattleManager::OnDisable() {
  Singleton::OnDisable();
  m_Subscriptions.Clear();
}

void TimerToBattleManager::levelStartedCallback() {
  m_TimeNow = 0;
  m_IsWork = timerData().IsWork;
}

void TimerToBattleManager::gameResetCallback() {
  m_IsWork = false;
  m_TimeNow = 0;
}

void TimerToBattleManager::Update() {
  if (!m_IsWork) return;
  m_TimeNow += engine::Time::deltaTime();
  // The comparison is strict: with a time of 10, a count of exactly 10 still reports progress 1.
  if (m_TimeNow > timerData().Time) {
    // Cleared before the event, so a listener that starts the next count is not switched off again
    // afterwards.
    m_IsWork = false;
    OnTimerCompleted.Raise();
    return;
  }
  OnProgressionUpdated.Raise(Progression());
}

}  // namespace QB::Game::Managers

ENGINE_REGISTER_COMPONENT(QB::Game::Managers::TimerToBattleManager);
