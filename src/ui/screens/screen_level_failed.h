#pragma once
// The end of a failed level with no continue left: a tap restarts from a fresh level.
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "ui/menu_screen_base.h"

namespace engine::canvas {
class Button;
}

namespace QB::Game::UI {

class Screen_LevelFailed : public TovrinSDKSlim::MenuManagerV1::MenuScreenBase {
 public:
  void SetRefs() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<engine::canvas::Button> m_TapToRestart;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::UI
