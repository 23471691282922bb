#pragma once
// The waiting screen: a press anywhere on "Tap To Start" starts the level, and the screen leaves on the level's start.
// It offers either the settings button or the vibration button, as the configuration chooses.
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "ui/menu_screen_base.h"

namespace TovrinSDKSlim::UI {
class ExtendedButton;
}

namespace QB::Game::UI {

class Screen_Welcome : public TovrinSDKSlim::MenuManagerV1::MenuScreenBaseV2 {
 public:
  void SetRefs() override;
  void Reset() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void onLevelStarted();
  void updateSettingsButtons();

  engine::Ref<engine::GameObject> m_SettingsButton;
  engine::Ref<engine::GameObject> m_VibrationButton;
  engine::Ref<TovrinSDKSlim::UI::ExtendedButton> m_TapToStart;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::UI
