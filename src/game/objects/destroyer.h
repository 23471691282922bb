#pragma once
// Removes a short-lived object (an effect, a leftover) by itself after a delay, or when an animation or button event
// calls DestroyGO / DisableGO.
#include "platform/engine/component.h"

namespace QB::Game::Objects {

class Destroyer : public engine::Component {
 public:
  void DestroyGO();
  void DisableGO();

  void Reflect(engine::Reflector& r) override { r.Field("m_Delay", m_Delay); }

 protected:
  void Start() override;

  float m_Delay = -1;  // seconds of game time from the first frame; 0 or less: never by itself
};

}  // namespace QB::Game::Objects
