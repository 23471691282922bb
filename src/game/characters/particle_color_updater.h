#pragma once
// Tints particle effects (the burst where a collector turns into a ball) with a character's colour.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine::render {
class ParticleSystem;
}

namespace QB::Game::Characters {

class ParticleColorUpdater : public engine::Component {
 public:
  // Keeps each effect's own start alpha.
  void SetColor(const engine::Color& i_Color);
  void Reflect(engine::Reflector& r) override;

 private:
  std::vector<engine::Ref<engine::render::ParticleSystem>> m_Particles;
};

}  // namespace QB::Game::Characters
