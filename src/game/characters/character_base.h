#pragma once
// Base of every humanoid on the arena: crowd members, the player's and the enemies' collectors, the giant. This is
// its start: the type that tells the player's objects from the enemies' and the death event. Health, skins, the
// ragdoll and the jump to ball come with the characters work.
#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace QB::Game::Characters {

class CharacterBase : public engine::Component {
 public:
  enum class eType { Crowd = 0, Enemy = 1, Player = 2 };

  // Raised when a character dies; the arena and the game manager listen.
  inline static engine::Event<CharacterBase*> OnDie;

  // Crowd in the base; the collectors and the giant say what they are.
  virtual eType TypeCharacter() const { return eType::Crowd; }
};

}  // namespace QB::Game::Characters
