/*
 * Restarts the game from a tap and closes the failed screen, listening only while the component is
 * enabled.
 */
#include "ui/screens/screen_level_failed.h"

#include "core/game_manager.h"
#include "platform/canvas/button.h"
#include "ui/screens/screen_refs.h"

namespace QB::Game::UI {

void Screen_LevelFailed::SetRefs() {
  MenuScreenBase::SetRefs();
  m_TapToRestart =
      TovrinSDKSlim::UI::Screens::FindComponentByName<engine::canvas::Button>(transform(), "Tap To Restart");
}

// Paired with the clearing in OnDisable; otherwise a second showing would make one tap reset the
// game twice.
void Screen_LevelFailed::OnEnable() {
  if (engine::canvas::Button* button = m_TapToRestart.Get())
    m_Subscriptions.Add(button->onClick(), [this] {
      Managers::GameManager::Instance()->ResetGame();
      Close();
    });
}

void Screen_LevelFailed::OnDisable() {
  m_Subscriptions.Clear();
}

}  // namespace QB::Game::UI

ENGINE_REGISTER_COMPONENT(QB::Game::UI::Screen_LevelFailed);
