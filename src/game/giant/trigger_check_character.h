#pragma once
// The hammer's hit area: a trigger volume that keeps every character of the checked tags that is inside it, each
// character once however many of its colliders are in.
#include <vector>

#include "game/values/tags.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/physics/physics_listener.h"

namespace QB::Game::Characters {
class CharacterBase;
}

namespace QB::Game::Objects {

class TriggerCheckCharacter : public engine::Component, public engine::physics::PhysicsListener {
 public:
  struct CharacterTriggerData {
    engine::Ref<Characters::CharacterBase> Character;
    int TriggerCount = 0;
    bool IsHaveTrigger() const { return TriggerCount > 0; }
  };

  // (this trigger, whether the character is inside now, the character); raised when a character is first seen and
  // whenever its being inside changes.
  engine::Event<TriggerCheckCharacter*, bool, Characters::CharacterBase*> OnTriggerUpdated;

  // The characters inside, in the order they were first seen.
  std::vector<Characters::CharacterBase*> GetCharacters() const;
  bool IsTrigger(const Characters::CharacterBase* i_Character) const;

  void OnTriggerEnter(engine::physics::Collider& i_Other) override { updateTrigger(i_Other, 1); }
  void OnTriggerExit(engine::physics::Collider& i_Other) override { updateTrigger(i_Other, -1); }

  void Reflect(engine::Reflector& r) override { r.Field("m_CheckTags", m_CheckTags); }

 protected:
  // Leaves that happen while this is off are never heard; starting from zero again keeps the counts true.
  void OnDisable() override;

 private:
  void updateTrigger(engine::physics::Collider& i_Other, int i_Add);
  bool isChecked(const engine::GameObject& i_Object) const;

  std::vector<Data::eTags> m_CheckTags;
  std::vector<CharacterTriggerData> m_CharacterTriggerDatas;  // entries stay once made
};

}  // namespace QB::Game::Objects
