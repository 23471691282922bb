/*
 * Rounds the children's local positions to the grid in one pass, only when called.
 */
#include "game/objects/grid_position_helper.h"

#include <cmath>

#include "platform/engine/game_object.h"

namespace QB::Game::Objects {

void GridPositionHelper::UpdateCells() {
  // With a cell size of 5, 7 becomes 1.4 cells, rounds to 1 and lands on 5.
  auto snap = [this](float v) { return m_CellSize > 0 ? std::nearbyint(v / m_CellSize) * m_CellSize : v; };
  for (engine::Transform* child : transform().children()) {
    engine::Vector3 p = child->localPosition();
    child->SetLocalPosition({snap(p.x), 0.f, snap(p.z)});
  }
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::GridPositionHelper);
