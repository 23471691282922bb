#pragma once
// Builds the level from its template on the first frame and rebuilds it from scratch on every game reset, so no
// per-level state needs clearing. The new copy wakes within the reset; the old one is gone at the end of that frame.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/reflect.h"

namespace QB::Game::Managers {

class LevelSpawner : public engine::Component {
 public:
  engine::TemplateRef m_Template;  // the level

  void Reflect(engine::Reflector& r) override { r.Field("m_Template", m_Template); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void spawn();

  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::Managers
