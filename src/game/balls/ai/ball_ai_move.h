#pragma once
// The enemy ball drives towards a target fixed when the state starts, at a power drawn for the whole move, until it
// arrives or its time is up; then it picks its next state. The three forms differ only in the target the arena gives
// them: past the player, past another enemy, or a random point away from the ball.
#include "game/balls/ai/ball_ai_base.h"
#include "game/values/range_value.h"
#include "platform/engine/math.h"

namespace QB::Game::Objects {

class Arena;

class BallAIMove : public BallAIBase {
 public:
  static constexpr float k_ReachDistance = 0.1f;  // within this of the target the move has arrived

  const engine::Vector3& Target() const { return m_Target; }
  float TimeToNewPointNow() const { return m_TimeToNewPointNow; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void Update() override;
  // Where to go; the world origin in this base and whenever there is no arena.
  virtual engine::Vector3 getNewTarget() { return engine::Vector3::zero(); }

  Data::RangeValue m_TimeToNewPoint;  // seconds of game time before a new decision
  Data::RangeValue m_MovePower;       // 0..1, kept for the whole move
  float m_TimeToNewPointNow = 0;
  engine::Vector3 m_Target;
  engine::Ref<Arena> m_Arena;  // the arena of the level when not set
};

class BallAIMoveToPlayer : public BallAIMove {
 public:
  eState State() const override { return eState::GotoPlayer; }

 protected:
  engine::Vector3 getNewTarget() override;
};

class BallAIMoveToRandomEnemy : public BallAIMove {
 public:
  eState State() const override { return eState::GotoEnemy; }

 protected:
  engine::Vector3 getNewTarget() override;
};

class BallAIMoveToRandomPoint : public BallAIMove {
 public:
  eState State() const override { return eState::GotoRandomPoint; }
  void Reflect(engine::Reflector& r) override;

 protected:
  engine::Vector3 getNewTarget() override;

  float m_RadiusMove = 5;  // the target lies outside this circle around the ball
};

}  // namespace QB::Game::Objects
