/*
 * Counts, for each character, how many of its colliders are inside the volume, and raises
 * OnTriggerUpdated when that count leaves or returns to zero. WeaponHammer::Shoot asks
 * GetCharacters for the result when a blow lands.
 */
#include "game/giant/trigger_check_character.h"

#include <algorithm>

#include "game/characters/character_base.h"
#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"

namespace QB::Game::Objects {

using Characters::CharacterBase;

bool TriggerCheckCharacter::isChecked(const engine::GameObject& i_Object) const {
  // With no tags set, nothing passes and the area stays empty.
  for (Data::eTags tag : m_CheckTags)
    if (i_Object.CompareTag(Data::TagName(tag))) return true;
  return false;
}

void TriggerCheckCharacter::updateTrigger(engine::physics::Collider& i_Other, int i_Add) {
  engine::GameObject& other = i_Other.gameObject();
  if (!isChecked(other)) return;
  CharacterBase* character = other.GetComponent<CharacterBase>();
  if (!character) return;
  for (CharacterTriggerData& data : m_CharacterTriggerDatas) {
    if (data.Character != character) continue;
    bool was = data.IsHaveTrigger();
    // Floored at zero because a leave can come without a counted enter, for instance after
    // OnDisable has cleared the counts. At -1 the next enter would only reach 0 and the character
    // would be missed.
    data.TriggerCount = std::max(0, data.TriggerCount + i_Add);
    if (was != data.IsHaveTrigger()) OnTriggerUpdated.Raise(this, data.IsHaveTrigger(), character);
    return;
  }
  // A character first seen on a leave gets an entry with count 0, and the event reports it as
  // outside.
  m_CharacterTriggerDatas.push_back({engine::Ref<CharacterBase>(character), std::max(0, i_Add)});
  OnTriggerUpdated.Raise(this, m_CharacterTriggerDatas.back().IsHaveTrigger(), character);
}

std::vector<CharacterBase*> TriggerCheckCharacter::GetCharacters() const {
  std::vector<CharacterBase*> out;
  for (const CharacterTriggerData& data : m_CharacterTriggerDatas)
    if (data.IsHaveTrigger())
      if (CharacterBase* c = data.Character.Get()) out.push_back(c);
  return out;
}

bool TriggerCheckCharacter::IsTrigger(const CharacterBase* i_Character) const {
  // The second test stops a null argument from matching an entry whose character is gone.
  for (const CharacterTriggerData& data : m_CharacterTriggerDatas)
    if (data.Character == i_Character && data.Character) return data.IsHaveTrigger();
  return false;
}

void TriggerCheckCharacter::OnDisable() {
  // Listeners are not told: the counts drop without OnTriggerUpdated being raised.
  for (CharacterTriggerData& data : m_CharacterTriggerDatas) data.TriggerCount = 0;
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::TriggerCheckCharacter);
