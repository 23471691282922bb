#pragma once
// Level-building aid: snaps the direct children onto a square grid on the ground.
#include "platform/engine/component.h"

namespace QB::Game::Objects {

class GridPositionHelper : public engine::Component {
 public:
  // Local x and z of every direct child to the nearest multiple of the cell size (ties to the even multiple), y to 0.
  // A cell size of 0 or less leaves x and z as they are.
  void UpdateCells();

  void Reflect(engine::Reflector& r) override { r.Field("m_CellSize", m_CellSize); }

 protected:
  float m_CellSize = 5;  // world units
};

}  // namespace QB::Game::Objects
