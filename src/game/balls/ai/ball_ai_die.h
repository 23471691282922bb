#pragma once
// The final state of an enemy ball's AI: the ball has died and is no longer driven.
#include "game/balls/ai/ball_ai_base.h"

namespace QB::Game::Objects {

class BallAIDie : public BallAIBase {
 public:
  eState State() const override { return eState::Die; }

 protected:
  void OnEnable() override;
};

}  // namespace QB::Game::Objects
