/*
 * Resolves which ball a controller steers: a reference set in its data wins, otherwise the ball on
 * its own object.
 */
#include "game/balls/ball_controller.h"

#include "game/balls/ball_base.h"
#include "platform/engine/game_object.h"

namespace QB::Game::Objects {

void BallController::Awake() {
  if (!m_Ball) m_Ball = GetComponent<BallBase>();
}

void BallController::Reflect(engine::Reflector& r) { r.Field("m_Ball", m_Ball); }

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallController);
