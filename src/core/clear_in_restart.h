#pragma once
// Holds objects spawned during a level outside the level template and removes them on every game reset.
#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace QB::Game::Managers {

class ClearInRestart : public engine::Component {
 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void gameResetCallback();

  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::Managers
