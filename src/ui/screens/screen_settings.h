#pragma once
// Music, sound-effect and vibration switches over the player's stored choices.
#include <vector>

#include "platform/engine/object.h"
#include "ui/menu_screen_base.h"

namespace TovrinSDKSlim::UI {
class ExtendedButton;
class ToggleButton;
}  // namespace TovrinSDKSlim::UI

namespace QB::Game::UI {

class Screen_Settings : public TovrinSDKSlim::MenuManagerV1::MenuScreenBase {
 public:
  void SetRefs() override;

 protected:
  void OnEnable() override;
  void Start() override;

 private:
  std::vector<engine::Ref<TovrinSDKSlim::UI::ToggleButton>> m_Toggles;
  engine::Ref<TovrinSDKSlim::UI::ExtendedButton> m_CloseButton;
};

}  // namespace QB::Game::UI
