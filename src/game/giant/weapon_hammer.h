#pragma once
// The giant's weapons. A swing starts (StartAttack) and, at the animation's moment of impact, lands (Shoot).
// The hammer marks its hit area on the ground during the swing and damages every character in it when it lands.
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace engine::render {
class ParticleSystem;
}

namespace QB::Game::Objects {

class TriggerCheckCharacter;
class DamagePositionIcon;

class WeaponBase : public engine::Component {
 public:
  virtual void StartAttack() {}
  virtual void Shoot() {}
  // The swing was cut short before it landed (the battle began): take back what StartAttack showed.
  virtual void StopAttack() {}
};

class WeaponHammer : public WeaponBase {
 public:
  void StartAttack() override;
  void Shoot() override;
  void StopAttack() override;

  TriggerCheckCharacter* Trigger() const { return m_Trigger.Get(); }
  DamagePositionIcon* Icon() const { return m_Icon.Get(); }
  int DamageValue() const { return m_Damage; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void Start() override;

 private:
  engine::Ref<TriggerCheckCharacter> m_Trigger;
  engine::Ref<DamagePositionIcon> m_Icon;
  engine::Ref<engine::render::ParticleSystem> m_ShootParticles;
  // Knock-back directions are measured from here (the giant's centre), so the dead fly away from the giant.
  engine::Ref<engine::Transform> m_DirHelper;
  int m_Damage = 4;
};

}  // namespace QB::Game::Objects
