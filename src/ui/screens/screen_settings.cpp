/*
 * Connects up to three toggles to the stored music, effects and vibration choices. SetRefs gathers
 * the toggles, and Start gives each its label, first position and flip handler according to its
 * place in the list.
 */
#include "ui/screens/screen_settings.h"

#include "core/storage_manager.h"
#include "ui/buttons/extended_button.h"
#include "ui/buttons/toggle_button.h"
#include "ui/screens/screen_refs.h"
#include "ui/sound_manager.h"

namespace QB::Game::UI {

using Managers::SoundManager;
using Managers::StorageManager;
using TovrinSDKSlim::UI::ExtendedButton;
using TovrinSDKSlim::UI::ToggleButton;

void Screen_Settings::SetRefs() {
  MenuScreenBase::SetRefs();
  // Emptied first, so that a repeated call does not list the toggles twice and shift their places.
  m_Toggles.clear();
  for (ToggleButton* toggle : GetComponentsInChildren<ToggleButton>(false)) m_Toggles.emplace_back(toggle);
  m_CloseButton = TovrinSDKSlim::UI::Screens::FindComponentByName<ExtendedButton>(transform(), "CloseButton");
}

void Screen_Settings::OnEnable() {
  if (ExtendedButton* button = m_CloseButton.Get()) button->Setup([this] { Close(); });
}

// Once per lifetime: a toggle keeps its own position between showings, and the store follows every flip.
void Screen_Settings::Start() {
  // The place decides the meaning, so reordering the toggles in the layout changes what they
  // control. Fewer than three is fine, and extra ones are ignored.
  for (size_t i = 0; i < m_Toggles.size() && i < 3; ++i) {
    ToggleButton* toggle = m_Toggles[i].Get();
    // An empty entry still takes up its place, so the later toggles keep their settings.
    if (!toggle) continue;
    switch (i) {
      case 0:
        // The toggle means "on" while the store means "muted", so both directions are inverted:
        // flipping to true calls SetMusicMute(false).
        toggle->Set("Music", !SoundManager::Instance()->IsMusicMuted(),
                    [](bool s) { SoundManager::Instance()->SetMusicMute(!s); });
        break;
      case 1:
        toggle->Set("SFX", !SoundManager::Instance()->IsSFXMuted(),
                    [](bool s) { SoundManager::Instance()->SetSFXMute(!s); });
        break;
      case 2:
        // Stored as "on" already, so nothing is inverted.
        toggle->Set("Vibration", StorageManager::Instance()->IsVibrationOn(),
                    [](bool s) { StorageManager::Instance()->SetIsVibrationOn(s); });
        break;
    }
  }
}

}  // namespace QB::Game::UI

ENGINE_REGISTER_COMPONENT(QB::Game::UI::Screen_Settings);
