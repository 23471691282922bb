#pragma once
// The countdown of the crowd phase: from the level start it counts the configured seconds and, when they run out,
// tells the arena, which takes the remaining crowd at once and so starts the battle. Its progress drives the
// countdown ring of the gameplay screen.
#include "core/singleton.h"
#include "platform/engine/event.h"
#include "ui/hud/timer_to_balls.h"

namespace QB::Game::Managers {

class TimerToBattleManager : public TovrinSDKSlim::Singleton<TimerToBattleManager> {
 public:
  // Every frame while running, except the frame in which it ends; not clamped.
  // The countdown ring's event: the ring is the framework's and cannot know this class.
  inline static engine::Event<float>& OnProgressionUpdated = TovrinSDKSlim::UI::TimerToBalls::OnProgressionUpdated;
  // Once, in the first frame in which the count passes the configured time.
  inline static engine::Event<> OnTimerCompleted;

  bool IsWork() const { return m_IsWork; }
  float TimeNow() const { return m_TimeNow; }
  float Progression() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void levelStartedCallback();
  void gameResetCallback();

  engine::Subscriptions m_Subscriptions;
  bool m_IsWork = false;
  float m_TimeNow = 0;
};

}  // namespace QB::Game::Managers
