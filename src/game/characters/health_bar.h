#pragma once
// The bar above a character's head. Its material's "_Progress" is the emptied share: 0 full, 1 empty.
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/tween/tween.h"

namespace engine::render {
class Renderer;
}

namespace QB::Game::Characters {

class SimpleShowHideObject;

class HealthBar : public engine::Component {
 public:
  static constexpr const char* k_Progress = "_Progress";

  engine::Ref<SimpleShowHideObject> ShowHideObject;

  void SetHealth(float i_Progression, bool i_IsAnimation);
  void Reflect(engine::Reflector& r) override;

 private:
  engine::Ref<engine::render::Renderer> m_MeshRenderer;
  engine::tween::Tween m_SetProgressionTween;
};

}  // namespace QB::Game::Characters
