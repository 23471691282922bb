/*
 * Joins the shared character behaviour with the physics callbacks that detect pickups. The
 * controller supplies the character's type, while PickupData keeps the count and the growth that
 * follows from it.
 */
#pragma once
// A collector (the player's or an enemy's character): its body grows with the crowd members it runs into.
#include "game/characters/character_base.h"
#include "platform/engine/template.h"
#include "platform/physics/physics_listener.h"
#include "platform/tween/tween.h"

namespace QB::Game::Characters {

class CharacterGameControllerBase;
class RendererBrightEffect;

class CharacterGame : public CharacterBase, public engine::physics::PhysicsListener {
 public:
  struct PickupData {
    engine::Ref<RendererBrightEffect> m_RendererBrightEffect;
    engine::TemplateRef m_Particles;  // burst spawned on each pickup
    float m_ScaleAnimationTime = 0.2f;
    // Runtime state that Reflect leaves out, as it does the tween below: a collector starts from
    // 0, not from template data.
    int m_Count = 0;
    // Kept so that the next Add can stop a growth still in progress.
    engine::tween::Tween m_ScaleAnimation;

    int Count() const { return m_Count; }
    void Add(int i_Add, engine::GameObject& i_Root, bool i_IsPlayer, bool i_IsAnimation);
    void Reflect(engine::Reflector& r);
  };

  // Carries the new total, not the increase, and is raised on a pickup but not for the initial
  // sizing in Start.
  inline static engine::Event<CharacterGame*, int> OnPickupCountUpdated;

  eType TypeCharacter() const override;
  int PickupCount() const { return m_PickupData.Count(); }
  CharacterGameControllerBase* Controller() const { return m_CharacterGameController.Get(); }

  void Damage(int i_Damage, const engine::Vector3& i_Position, const engine::Vector3& i_Dir) override;
  void OnTriggerEnter(engine::physics::Collider& i_Other) override;

  void Reflect(engine::Reflector& r) override;

 protected:
  void Start() override;
  void initRefs() override;

 private:
  engine::Ref<CharacterGameControllerBase> m_CharacterGameController;
  PickupData m_PickupData;
};

}  // namespace QB::Game::Characters
