#pragma once
#include "platform/engine/reflect.h"

namespace QB::Game::Data {

// A section kept for the player's own tuning; it has none yet (the collectors' values are in Settings).
class PlayerVariablesEditor {
 public:
  void Reflect(engine::Reflector& r) {}
};

}  // namespace QB::Game::Data
