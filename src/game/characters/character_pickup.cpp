/*
 * Retires a crowd member once it is collected and shields it from damage from then on.
 */
#include "game/characters/character_pickup.h"

#include "platform/engine/game_object.h"

namespace QB::Game::Characters {

void CharacterPickup::StartPickupAnimation() {
  m_IsCanPickup = false;
  // Moved up beside this object first; as a child it would go inactive with it.
  if (engine::GameObject* effect = m_PickupParticle.Get()) effect->transform().SetParent(transform().parent());
  gameObject().SetActive(false);
  // Raised last, so listeners find the member already inactive and marked as picked up.
  OnPickuped.Raise(this);
}

void CharacterPickup::Damage(int i_Damage, const engine::Vector3& i_Position, const engine::Vector3& i_Dir) {
  if (m_IsCanPickup) CharacterBase::Damage(i_Damage, i_Position, i_Dir);
}

void CharacterPickup::Reflect(engine::Reflector& r) {
  CharacterBase::Reflect(r);
  r.Field("m_PickupParticle", m_PickupParticle);
}

}  // namespace QB::Game::Characters

ENGINE_REGISTER_COMPONENT(QB::Game::Characters::CharacterPickup);
