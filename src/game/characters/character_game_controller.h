/*
 * Declares the state holder that drives a collector, with one variant fed by tap and drag
 * callbacks and another by a navigation agent and a chosen pickup. The base keeps the current
 * state, the references to the character and its mover, and one subscription list shared with the
 * derived classes. Speeds, the walk and idle switches and the state change are virtual, so code
 * holding a base pointer gets the variant's own behaviour.
 */
#pragma once
// What moves a collector in the crowd phase: the player's joystick or an enemy's navigation agent.
#include "game/characters/character_base.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine::physics {
// Forward declarations are enough while the classes below hold these types through Ref or
// pointers; a by-value member would need the full header.
class CharacterController;
}
namespace engine::nav {
class NavMeshAgent;
}
namespace QB::Game::Objects {
class Arena;
}

namespace QB::Game::Characters {

class CharacterGame;
class CharacterPickup;

class CharacterGameControllerBase : public engine::Component {
 public:
  enum class eState { WaitStart = 0, CollectCrowd = 1, AnimationToBalls = 2, Balls = 3 };
  static constexpr const char* k_Walk = "Walk";

  virtual CharacterBase::eType CharacterType() const { return CharacterBase::eType::Crowd; }
  virtual float Velocity() const { return 5.f; }
  virtual float RotationVelocity() const { return 400.f; }
  eState State() const { return m_State; }
  virtual void SetState(eState i_State);

  virtual void startWalk();
  virtual void startIdle();
  // The empty body lets a controller that does not override it, such as the enemy's, ignore hits.
  virtual void OnDamaged(int i_Damage, const engine::Vector3& i_Position, const engine::Vector3& i_Dir) {}

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  virtual void levelstartedCallback();
  virtual void startToBallCallback(Objects::Arena* i_Arena);

  engine::Ref<CharacterGame> m_CharacterGame;
  engine::Ref<engine::physics::CharacterController> m_CharacterController;
  // Derived classes can reach this field, but assigning it directly skips the virtual SetState,
  // which the enemy overrides.
  eState m_State = eState::WaitStart;
  // The derived controllers add theirs here too; the base's OnDisable drops them all.
  engine::Subscriptions m_Subscriptions;
};

class CharacterGamePlayer : public CharacterGameControllerBase {
 public:
  struct DamageData {
    float m_Power = 8.f;  // knock-back speed per unit of hit direction
    float m_Time = 0.4f;  // seconds over which it fades
    // DirNow fades this vector alone and does not multiply by m_Power, so the power must be
    // applied before storing or by the reader.
    engine::Vector3 m_Dir;
    // Seconds since the last hit. It starts far past m_Time, so DirNow gives zero before any hit.
    // With m_Time 0.4, a value of 0.1 leaves 1 - 0.1 / 0.4 = 0.75 of m_Dir.
    float m_TimeNow = 999.f;
    // Fades linearly to zero over m_Time.
    engine::Vector3 DirNow() const { return m_TimeNow < m_Time ? m_Dir * (1 - m_TimeNow / m_Time) : engine::Vector3{}; }
    // Exposes the two tunables; the direction and the elapsed time are per-hit state and stay out.
    void Reflect(engine::Reflector& r) {
      r.Field("m_Power", m_Power);
      r.Field("m_Time", m_Time);
    }
  };
  struct WalkData {
    bool IsWork = false;
    bool HasRotationTarget = false;  // until the first drag the character keeps its facing
    engine::Quaternion RotationTarget;
    static constexpr float Gravity = -22.f;
  };

  CharacterBase::eType CharacterType() const override { return CharacterBase::eType::Player; }
  float Velocity() const override;
  float RotationVelocity() const override;
  void OnDamaged(int i_Damage, const engine::Vector3& i_Position, const engine::Vector3& i_Dir) override;
  const WalkData& Walk() const { return m_WalkData; }
  const DamageData& Knockback() const { return m_DamageData; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void tapDownCallback();
  void tapUpCallback();
  void dragCallback(engine::Vector2 i_Drag, float i_Power, engine::Vector2 i_MouseScreenPosition);

  DamageData m_DamageData;
  WalkData m_WalkData;
};

class CharacterGameEnemy : public CharacterGameControllerBase {
 public:
  struct AIData {
    engine::Ref<CharacterPickup> CurrentTarget;
    bool IsGoodTarget() const;
  };

  CharacterBase::eType CharacterType() const override { return CharacterBase::eType::Enemy; }
  float Velocity() const override;
  float RotationVelocity() const override;
  void SetState(eState i_State) override;
  void startWalk() override;
  void startIdle() override;
  const AIData& AI() const { return m_AIData; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void Start() override;
  void OnEnable() override;

 private:
  void chooseTarget();
  void recheckTarget();
  void pickupedCallback(CharacterPickup* i_Pickup);
  void characterDieCallback(CharacterBase* i_Character);

  engine::Ref<engine::nav::NavMeshAgent> m_Agent;
  AIData m_AIData;
  engine::Ref<Objects::Arena> m_Arena;
};

}  // namespace QB::Game::Characters
