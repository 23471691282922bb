#pragma once
// Base of every ball of the battle phase. This is its start: the link to the character it stands for, which gives
// its type, and the death event. Movement, growth, hits and the win bounce come with the ball work.
#include "game/characters/character_base.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace QB::Game::Objects {

class BallBase : public engine::Component {
 public:
  // Raised when a ball has been bound to its character and is ready; the arena registers it.
  inline static engine::Event<BallBase*> OnInited;
  // Raised when a ball dies; the arena, the other balls and the game manager listen.
  inline static engine::Event<BallBase*> OnDie;

  // Binds the ball to its character at the end of the character's jump to ball.
  virtual void Init(Characters::CharacterBase* i_Character) {
    m_Character = i_Character;
    OnInited.Raise(this);
  }
  bool IsDie() const { return m_IsDie; }
  // Death: from now on the ball is no longer steered. The battle work adds the swallow by the last hitter.
  virtual void SetDie() {
    if (m_IsDie) return;
    m_IsDie = true;
    OnDie.Raise(this);
  }
  Characters::CharacterBase* Character() const { return m_Character.Get(); }

  // The character's type; Crowd when the ball stands for no one.
  Characters::CharacterBase::eType TypeCharacter() const {
    return m_Character ? m_Character->TypeCharacter() : Characters::CharacterBase::eType::Crowd;
  }

 protected:
  engine::Ref<Characters::CharacterBase> m_Character;
  bool m_IsDie = false;
};

}  // namespace QB::Game::Objects
