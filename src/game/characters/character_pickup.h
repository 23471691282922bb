#pragma once
// A crowd member: stands on the ground until a collector runs into it.
#include "game/characters/character_base.h"

namespace QB::Game::Characters {

class CharacterPickup : public CharacterBase {
 public:
  inline static engine::Event<CharacterPickup*> OnPickuped;

  eType TypeCharacter() const override { return eType::Crowd; }
  bool IsCanPickup() const { return m_IsCanPickup && Health().Now() > 0; }
  bool IsPickuped() const { return !m_IsCanPickup; }

  // Takes the member out of the level: it vanishes, its pickup effect stays where it stood.
  void StartPickupAnimation();
  void Damage(int i_Damage, const engine::Vector3& i_Position, const engine::Vector3& i_Dir) override;

  void Reflect(engine::Reflector& r) override;

 private:
  engine::Ref<engine::GameObject> m_PickupParticle;
  bool m_IsCanPickup = true;
};

}  // namespace QB::Game::Characters
