/*
 * Turns the player's collider enters and leaves into one inside-or-outside answer, whose changes
 * CharacterGiant passes to its current AI state.
 */
#include "game/giant/trigger_check_player.h"

#include <algorithm>

#include "game/characters/character_game_controller.h"
#include "game/values/tags.h"
#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"

namespace QB::Game::Objects {

void TriggerCheckPlayer::updateTrigger(engine::physics::Collider& i_Other, int i_Add) {
  engine::GameObject& other = i_Other.gameObject();
  if (!other.CompareTag(Data::TagName(Data::eTags::Player))) return;
  auto* player = other.GetComponent<Characters::CharacterGamePlayer>();
  if (!player) return;
  bool was = IsHaveTrigger();
  // Two colliders entering give 1, then 2, and only the first raises the event. The floor keeps an
  // uncounted leave from hiding the next enter.
  m_TriggerCount = std::max(0, m_TriggerCount + i_Add);
  if (was != IsHaveTrigger()) OnTriggerUpdated.Raise(this, IsHaveTrigger(), player);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::TriggerCheckPlayer);
