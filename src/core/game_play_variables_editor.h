#pragma once
// Tuning of a level's two phases (GameConfig.GamePlay).
#include "platform/engine/reflect.h"

namespace QB::Game::Data {

class GamePlayVariablesEditor {
 public:
  // The countdown that ends the crowd phase.
  struct TimerToBallsData {
    bool IsWork = true;
    float Time = 40;  // seconds of game time
    void Reflect(engine::Reflector& r) {
      r.Field("IsWork", IsWork);
      r.Field("Time", Time);
    }
  };

  float DelayToChangeToBalls = 0.5f;  // seconds of real time from the end of the crowd phase to the balls
  float GroundSizeInBalls = 1.15f;    // scale on the arena ground for the battle
  bool AddGiant = true;
  TimerToBallsData TimerToBalls;

  void Reflect(engine::Reflector& r) {
    r.Field("DelayToChangeToBalls", DelayToChangeToBalls);
    r.Field("GroundSizeInBalls", GroundSizeInBalls);
    r.Field("AddGiant", AddGiant);
    r.Field("TimerToBalls", TimerToBalls);
  }
};

}  // namespace QB::Game::Data
