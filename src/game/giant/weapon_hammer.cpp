#include "game/giant/weapon_hammer.h"

#include <vector>

#include "game/characters/character_base.h"
#include "game/giant/damage_position_icon.h"
#include "game/giant/trigger_check_character.h"
#include "platform/engine/game_object.h"
#include "platform/render/particle_system.h"

namespace QB::Game::Objects {

using Characters::CharacterBase;
using engine::Vector3;

void WeaponHammer::Start() {
  if (DamagePositionIcon* icon = m_Icon.Get()) icon->Hide(false);
}

void WeaponHammer::StartAttack() {
  if (DamagePositionIcon* icon = m_Icon.Get()) icon->Show(true);
}

void WeaponHammer::StopAttack() {
  if (DamagePositionIcon* icon = m_Icon.Get())
    if (icon->IsShown()) icon->Hide(true);
}

void WeaponHammer::Shoot() {
  if (DamagePositionIcon* icon = m_Icon.Get()) icon->Hide(true);
  // One effect object replayed per blow: it sits under the hammer, which stands still through the swing, and the
  // next blow comes only after this one's burst has ended.
  if (engine::render::ParticleSystem* particles = m_ShootParticles.Get()) {
    particles->gameObject().SetActive(true);
    particles->Play();
  }
  TriggerCheckCharacter* trigger = m_Trigger.Get();
  if (!trigger) return;
  Vector3 hitAt = trigger->transform().position();
  Vector3 from = m_DirHelper ? m_DirHelper->position() : transform().position();
  // Damage raises death events whose handlers may change the trigger's list or take characters away.
  std::vector<engine::Ref<CharacterBase>> hit;
  for (CharacterBase* c : trigger->GetCharacters()) hit.emplace_back(c);
  for (auto& ref : hit) {
    CharacterBase* c = ref.Get();
    if (!c || c->IsDie()) continue;
    c->Damage(m_Damage, hitAt, (c->transform().position() - from).normalized());
  }
}

void WeaponHammer::Reflect(engine::Reflector& r) {
  r.Field("m_Trigger", m_Trigger);
  r.Require("m_Trigger");
  r.Field("m_Icon", m_Icon);
  r.Field("m_ShootParticles", m_ShootParticles);
  r.Field("m_DirHelper", m_DirHelper);
  r.Field("m_Damage", m_Damage);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::WeaponBase);
ENGINE_REGISTER_COMPONENT(QB::Game::Objects::WeaponHammer);
