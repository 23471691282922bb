/*
 * Copies the target's position in LateUpdate; with no target, the object stays where it is.
 */
#include "game/objects/follow_position.h"

#include "platform/engine/game_object.h"

namespace QB::Game::Objects {

void FollowPosition::LateUpdate() {
  if (engine::Transform* target = Follow.Get()) transform().SetPosition(target->position());
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::FollowPosition);
