#pragma once
// The enemy ball brakes and waits a drawn delay, then picks its next state. FirstIdle is the same wait, entered once
// when the battle starts, with its own delay and table.
#include "game/balls/ai/ball_ai_base.h"
#include "game/values/range_value.h"
#include "platform/engine/routine.h"

namespace QB::Game::Objects {

class BallAIIdle : public BallAIBase {
 public:
  eState State() const override { return eState::Idle; }
  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;

  Data::RangeValue m_DelayToStartNewState;  // seconds of game time; a draw of 0 or less decides at once

 private:
  engine::Routine delayRoutine();
};

class BallAIFirstIdle : public BallAIIdle {
 public:
  eState State() const override { return eState::FirstIdle; }
};

}  // namespace QB::Game::Objects
