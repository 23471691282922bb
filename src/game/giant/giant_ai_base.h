#pragma once
// One state of the giant's AI. Each state is a component on its own child object of the giant; entering a state
// switches its object on and every other state's off, so a state's Update runs only while it is the current one.
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace QB::Game::Characters {

class CharacterGiant;
class CharacterGamePlayer;

class GiantAIBase : public engine::Component {
 public:
  enum class eAIState { WaitStart = 0, WalkToPlayer = 1, Idle = 2, JumpToPlayer = 3, Attack = 4, IdleToBall = 5 };

  virtual eAIState State() const { return eAIState::Idle; }
  // Overrides call these first.
  virtual void StartState();
  virtual void StopState();
  // The attack reach's report: whether the player is inside now.
  virtual void AttackTriggerUpdated(bool i_IsHave) {}
  // The swing's animation has ended.
  virtual void AttackFinished() {}

  CharacterGiant* Giant() const { return m_Giant.Get(); }

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override { initRefs(); }
  virtual void initRefs();
  // The player's crowd-phase controller, looked up in the scene on first use.
  CharacterGamePlayer* CharacterPlayer();

  engine::Ref<CharacterGiant> m_Giant;
  engine::Ref<CharacterGamePlayer> m_Player;
};

}  // namespace QB::Game::Characters
