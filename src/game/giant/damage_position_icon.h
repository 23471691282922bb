#pragma once
// The ground marker of a coming blow: fades in when the swing starts and out when it lands, and lies flat whatever
// the object carrying it does.
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/tween/tween.h"

namespace engine::render {
class Renderer;
}

namespace QB::Game::Objects {

class DamagePositionIcon : public engine::Component {
 public:
  void Show(bool i_IsAnimation);
  void Hide(bool i_IsAnimation);
  // Whether the marker's renderer object is on.
  bool IsShown() const;

  void Reflect(engine::Reflector& r) override;

 protected:
  void LateUpdate() override;

 private:
  // The material colour as the template gives it, taken before the first fade changes it.
  void init();
  void setAlpha(float i_Alpha);

  engine::Ref<engine::render::Renderer> m_MeshRenderer;
  float m_ShowTime = 0.15f;  // seconds
  float m_HideTime = 0.1f;   // seconds
  bool m_WasInit = false;
  engine::Color m_DefaultColor;
  engine::tween::Tween m_ShowHideTween;
};

}  // namespace QB::Game::Objects
