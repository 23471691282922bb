#pragma once
// Pops an object in (scale 0 to 1) and out, e.g. the health bar.
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/tween/tween.h"

namespace QB::Game::Characters {

class SimpleShowHideObject : public engine::Component {
 public:
  void Show(bool i_IsAnimation);
  void Hide(bool i_IsAnimation);
  engine::GameObject* Root() const { return m_Root.Get(); }
  void Reflect(engine::Reflector& r) override;

 protected:
  void OnDisable() override { m_ShowHideTween.Kill(); }

 private:
  engine::Ref<engine::GameObject> m_Root;
  float m_Time = 0.2f;
  engine::tween::Tween m_ShowHideTween;
};

}  // namespace QB::Game::Characters
