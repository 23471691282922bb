/*
 * Connects the button's click to opening the settings screen while this component is enabled;
 * without the clearing on disable, a re-enabled button would open the screen more than once per
 * tap.
 */
#include "ui/buttons/settings_button.h"

#include "platform/engine/game_object.h"
#include "ui/buttons/extended_button.h"
#include "ui/menu_manager_base.h"

namespace TovrinSDKSlim::UI {

void SettingsButton::OnEnable() {
  // A button named by data is kept; otherwise the search includes inactive children.
  if (!m_SettingsButton) m_SettingsButton = GetComponentInChildren<ExtendedButton>(true);
  if (ExtendedButton* button = m_SettingsButton.Get())
    m_Subscriptions.Add(button->onClick(),
                        [] { MenuManagerV1::MenuManagerBase::Instance()->OpenMenuScreen("Screen_Settings"); });
}

void SettingsButton::OnDisable() {
  m_Subscriptions.Clear();
}

void SettingsButton::Reflect(engine::Reflector& r) {
  r.Field("m_SettingsButton", m_SettingsButton);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::SettingsButton);
