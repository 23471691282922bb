#pragma once
// The giant of the crowd phase: walks after the player's character, strikes with its hammer when the player is in
// reach, takes crowd members it walks into out of play, and stops for good when the battle begins. Its behaviour is
// a state machine of GiantAIBase components, one per child object.
#include <vector>

#include "game/characters/character_walk.h"
#include "game/giant/giant_ai_base.h"
#include "platform/engine/event.h"
#include "platform/physics/physics_listener.h"

namespace QB::Game::Objects {
class Arena;
class TriggerCheckPlayer;
class WeaponBase;
}  // namespace QB::Game::Objects

namespace QB::Game::Characters {

class CharacterGamePlayer;

class CharacterGiant : public CharacterWalk, public engine::physics::PhysicsListener {
 public:
  enum class eAnimatorParameters { Walk = 0, Attack = 1 };
  enum class eAnimatorEvents { AttackFinished = 0, AttackHammer = 1 };
  static constexpr const char* k_Attack = "Attack";
  static constexpr const char* k_AttackFinished = "AttackFinished";
  static constexpr const char* k_AttackHammer = "AttackHammer";

  eType TypeCharacter() const override { return eType::Enemy; }
  float Velocity() const override { return m_WalkVelocity; }

  // Every state switches off but s, which starts.
  void StartAIState(GiantAIBase::eAIState i_State);
  // Stops, swings (the animator's "Attack") and lets the weapon mark its blow.
  void StartAttack();
  // A swing left before it landed.
  void StopAttack();
  // The player is inside the attack reach.
  bool IsHaveTriggerAttack() const;
  Objects::WeaponBase* Weapon() const { return m_Weapon.Get(); }
  Objects::TriggerCheckPlayer* CheckPlayer() const { return m_CheckPlayer.Get(); }

  void AnimationEvent(const std::string& i_EventName) override;
  // Crowd in the way leaves play as if collected, to no collector's count.
  void OnTriggerEnter(engine::physics::Collider& i_Other) override;

  void Reflect(engine::Reflector& r) override;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void initRefs() override;
  // The first state whose object is on, or none.
  GiantAIBase* CurrentAIState() const;

 private:
  void checkPlayerCallback(Objects::TriggerCheckPlayer* i_Trigger, bool i_IsHave, CharacterGamePlayer* i_Player);
  void startToBallCallback(Objects::Arena* i_Arena);

  std::vector<engine::Ref<GiantAIBase>> m_AIStates;
  float m_WalkVelocity = 3.f;  // units per second: slow enough to be outrun
  engine::Ref<Objects::TriggerCheckPlayer> m_CheckPlayer;
  engine::Ref<Objects::WeaponBase> m_Weapon;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::Characters
