/*
 * Gives the AI states their link to the giant and switches each state's object on or off, the flag
 * CharacterGiant::CurrentAIState reads.
 */
#include "game/giant/giant_ai_base.h"

#include "game/characters/character_game_controller.h"
#include "game/giant/character_giant.h"
#include "platform/engine/game_object.h"

namespace QB::Game::Characters {

void GiantAIBase::initRefs() {
  if (!m_Giant) m_Giant = GetComponentInParent<CharacterGiant>();
}

void GiantAIBase::StartState() {
  // Comes before the object is switched on, so m_Giant has been looked up by the time OnEnable or
  // an override's StartState needs it.
  initRefs();
  gameObject().SetActive(true);
}

void GiantAIBase::StopState() {
  gameObject().SetActive(false);
}

CharacterGamePlayer* GiantAIBase::CharacterPlayer() {
  if (!m_Player) m_Player = engine::FindObjectOfType<CharacterGamePlayer>();
  return m_Player.Get();
}

void GiantAIBase::Reflect(engine::Reflector& r) {
  r.Field("m_Giant", m_Giant);
}

}  // namespace QB::Game::Characters
