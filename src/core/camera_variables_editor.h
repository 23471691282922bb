#pragma once
#include "platform/engine/reflect.h"

namespace QB::Game::Data {

// A section kept for camera tuning; the cameras take theirs from the scene.
class CameraVariablesEditor {
 public:
  void Reflect(engine::Reflector& r) {}
};

}  // namespace QB::Game::Data
