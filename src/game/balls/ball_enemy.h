#pragma once
// Steers an enemy ball through its AI states (BallAIBase), one component per state on its own child object. The AI
// starts once the ball stands on the ground, with FirstIdle; the states then hand over to each other; Die is final.
#include <cstdint>
#include <vector>

#include "game/balls/ai/ball_ai_base.h"
#include "game/balls/ball_controller.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace QB::Game::Objects {

class BallEnemy : public BallController {
 public:
  using eState = BallAIBase::eState;

  // Switches on the object of every state that is i_State and off all others; the state already on stays on
  // without its enable running again. After Die nothing but Die is started.
  void StartAIState(eState i_State);
  void Died() override;

  // How many state switches are nested in the current call stack: a state that decides at once (an idle with no
  // delay) waits a frame past a limit, so data whose zero-delay idles name each other cannot recurse for ever.
  int SwitchDepth() const { return m_SwitchDepth; }
  static constexpr int k_MaxSwitchDepth = 8;

  const std::vector<engine::Ref<BallAIBase>>& AIs() const { return m_BallAIs; }
  // The state whose object is on, or null before the start.
  BallAIBase* Current() const;

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  engine::Routine startRoutine();

  std::vector<engine::Ref<BallAIBase>> m_BallAIs;
  bool m_IsDied = false;
  int m_SwitchDepth = 0;
  uint64_t m_SwitchCount = 0;
};

}  // namespace QB::Game::Objects
