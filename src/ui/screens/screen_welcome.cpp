/*
 * Starts the level from a press and closes itself only when the level-started event arrives. The
 * press handler does not close the screen, so a level started some other way closes it too.
 */
#include "ui/screens/screen_welcome.h"

#include "core/game_config.h"
#include "core/game_manager.h"
#include "ui/buttons/extended_button.h"
#include "ui/screens/screen_refs.h"

namespace QB::Game::UI {

using Managers::GameManager;
using TovrinSDKSlim::UI::ExtendedButton;
using TovrinSDKSlim::UI::Screens::FindByName;
using TovrinSDKSlim::UI::Screens::FindComponentByName;

void Screen_Welcome::SetRefs() {
  MenuScreenBaseV2::SetRefs();
  // The lookup also finds inactive objects, which matters because one of these two buttons is
  // normally switched off.
  m_SettingsButton = FindByName(transform(), "SettingsButton");
  m_VibrationButton = FindByName(transform(), "VibrationButton");
  m_TapToStart = FindComponentByName<ExtendedButton>(transform(), "Tap To Start");
}

// On the press, not the release: the player's finger is already on the joystick when the level begins.
void Screen_Welcome::OnEnable() {
  if (ExtendedButton* button = m_TapToStart.Get())
    button->Setup({}, [](engine::canvas::PointerEventData&) { GameManager::Instance()->StartGame(); });
  m_Subscriptions.Add(GameManager::OnLevelStarted, this, &Screen_Welcome::onLevelStarted);
  updateSettingsButtons();
}

void Screen_Welcome::OnDisable() {
  m_Subscriptions.Clear();
}

// Applies the configuration's choice again after a reset, since the screen may stay enabled
// throughout.
void Screen_Welcome::Reset() {
  MenuScreenBaseV2::Reset();
  updateSettingsButtons();
}

void Screen_Welcome::onLevelStarted() {
  Close();
}

// The two buttons are always set to opposite states: UseScreenSettings true shows settings and
// hides vibration.
void Screen_Welcome::updateSettingsButtons() {
  bool useSettings = Data::GameConfig::Current().Menus.UseScreenSettings;
  if (engine::GameObject* go = m_SettingsButton.Get()) go->SetActive(useSettings);
  if (engine::GameObject* go = m_VibrationButton.Get()) go->SetActive(!useSettings);
}

}  // namespace QB::Game::UI

ENGINE_REGISTER_COMPONENT(QB::Game::UI::Screen_Welcome);
