#pragma once
// Fireworks around the player's ball after a won level: the particle effects among its children burst one after
// another, in a shuffled order, until the level is left.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace engine::render {
class ParticleSystem;
}

namespace QB::Game::Objects {

class BallBase;

class LevelWinEffect : public engine::Component {
 public:
  static constexpr float k_MinDelayPer = 0.001f;  // seconds; a DelayPer of 0 still leaves a frame between bursts

  // Effect indices in playing order: each index from 1 on goes in before a random one of those already placed,
  // never at the end, so effect 0 always comes last.
  static std::vector<int> BuildOrder(int i_Count);

  BallBase* PlayerBall() const { return m_Ball.Get(); }
  const std::vector<engine::Ref<engine::render::ParticleSystem>>& Particles() const { return m_Particles; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Gathers every particle effect among the children when the data names none.
  void initRefs();
  void ballInitedCallback(BallBase* i_Ball);
  void levelCompletedCallback();
  engine::Routine effectRoutine();

  std::vector<engine::Ref<engine::render::ParticleSystem>> m_Particles;
  float m_DelayToStart = 0;  // seconds of game time from the level's completion to the first burst
  float m_DelayPer = 0.3f;   // seconds between bursts
  engine::Ref<BallBase> m_Ball;
  engine::RoutineHandle m_Routine;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::Objects
