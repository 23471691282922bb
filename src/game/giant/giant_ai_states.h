#pragma once
// The giant's AI states:
//   WaitStart -(level started, delay)-> WalkToPlayer <-> Idle; WalkToPlayer or Idle -> Attack -> Idle;
//   any state -> IdleToBall when the battle begins, for good. JumpToPlayer is never entered.
#include "game/giant/giant_ai_base.h"
#include "game/values/chance_value.h"
#include "game/values/range_value.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"

namespace QB::Game::Characters {

class GiantAIWaitStart : public GiantAIBase {
 public:
  eAIState State() const override { return eAIState::WaitStart; }
  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void levelStartedCallback();
  engine::Routine walkAfterDelay(float i_Delay);

  Data::RangeValue m_DelayToWalk{1.5f, 2.5f};  // seconds after the level starts
  engine::Subscriptions m_Subscriptions;
};

class GiantAIWalkToPlayer : public GiantAIBase {
 public:
  struct WalkData {
    Data::RangeValue TimeRange{2.5f, 4.f};  // seconds of walking before an idle
    float TimeNow = 0;                      // seconds left
    void Reflect(engine::Reflector& r) { r.Field("TimeRange", TimeRange); }
  };

  eAIState State() const override { return eAIState::WalkToPlayer; }
  void StartState() override;
  void AttackTriggerUpdated(bool i_IsHave) override;
  const WalkData& Walk() const { return m_WalkData; }
  void Reflect(engine::Reflector& r) override;

 protected:
  void Update() override;

 private:
  WalkData m_WalkData;
};

class GiantAIIdle : public GiantAIBase {
 public:
  struct IdleTimeData {
    Data::RangeValue TimeRange{0.8f, 1.5f};  // seconds
    float Time = 0;                          // this idle's length
    float TimeNow = 0;                       // seconds idled
    void Reflect(engine::Reflector& r) { r.Field("TimeRange", TimeRange); }
  };
  struct AttackData {
    // Seconds into the idle of the one look at the reach: a player standing in it then is struck whatever the draw.
    float MinIdleTimeToAttack = 0.4f;
    Data::ChanceValue Chance{0.6f};  // of striking a player who walks into the reach during this idle
    bool IsAttack = false;
    bool IsWasCheckAttack = false;
    void Reflect(engine::Reflector& r) {
      r.Field("MinIdleTimeToAttack", MinIdleTimeToAttack);
      r.Field("Chance", Chance);
    }
  };

  eAIState State() const override { return eAIState::Idle; }
  void StartState() override;
  void AttackTriggerUpdated(bool i_IsHave) override;
  const IdleTimeData& IdleTime() const { return m_IdleTimeData; }
  const AttackData& Attack() const { return m_AttackData; }
  void Reflect(engine::Reflector& r) override;

 protected:
  void Update() override;

 private:
  IdleTimeData m_IdleTimeData;
  AttackData m_AttackData;
};

// Declared for the controller's sake; nothing enters it.
class GiantAIJumpToPlayer : public GiantAIBase {
 public:
  eAIState State() const override { return eAIState::JumpToPlayer; }
};

class GiantAIAttack : public GiantAIBase {
 public:
  struct LookToPlayerData {
    bool IsWork = true;
    float LerpPower = 6.f;  // share of the remaining turn per second
    float Time = 0.6f;      // seconds of aiming from the swing's start; then it commits
    float TimeNow = 0;
    void Reflect(engine::Reflector& r) {
      r.Field("IsWork", IsWork);
      r.Field("LerpPower", LerpPower);
      r.Field("Time", Time);
    }
  };

  eAIState State() const override { return eAIState::Attack; }
  void StartState() override;
  void StopState() override;
  void AttackFinished() override;
  void Reflect(engine::Reflector& r) override;

 protected:
  void Update() override;

 private:
  LookToPlayerData m_LookToPlayerData;
};

class GiantAIIdleToBall : public GiantAIBase {
 public:
  eAIState State() const override { return eAIState::IdleToBall; }
  void StartState() override;
};

}  // namespace QB::Game::Characters
