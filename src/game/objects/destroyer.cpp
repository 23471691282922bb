/*
 * Schedules its own object's destruction once, in Start, if the delay is positive; the two public
 * calls act on request.
 */
#include "game/objects/destroyer.h"

#include "platform/engine/game_object.h"

namespace QB::Game::Objects {

void Destroyer::Start() {
  if (m_Delay > 0) engine::Destroy(&gameObject(), m_Delay);
}

void Destroyer::DestroyGO() {
  engine::Destroy(&gameObject());
}

void Destroyer::DisableGO() {
  gameObject().SetActive(false);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::Destroyer);
