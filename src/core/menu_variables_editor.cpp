/*
 * Decides whether the current level still gets the ball tutorial, and opens or closes the consent
 * screen through the menu manager.
 */
#include "core/menu_variables_editor.h"

#include "core/managers.h"
#include "core/storage_manager.h"
#include "ui/menu_manager_base.h"
#include "ui/screens/screen_gdpr.h"

namespace QB::Game::Data {

// With the default of 3, levels 1 to 3 show the tutorial and level 4 does not.
bool MenuVariablesEditor::GameplaySceenData::ShowTutorialDragBalls() const {
  auto& storage = Managers::Managers::Instance()->Storage;
  return storage && storage->CurrentLevel() <= m_TutorialDragBallsLevel;
}

namespace {
UI::Screen_GDPR* consentScreen() {
  using TovrinSDKSlim::MenuManagerV1::MenuManagerBase;
  // Existing() rather than Instance(), so that asking for the screen never creates a menu manager.
  MenuManagerBase* menus = MenuManagerBase::Existing();
  return menus ? menus->GetMenuScreen<UI::Screen_GDPR>() : nullptr;
}
}  // namespace

void MenuVariablesEditor::OpenGDPRScreen() const {
  if (UI::Screen_GDPR* screen = consentScreen()) screen->Open();
}

void MenuVariablesEditor::ToggleGDPRScreen() const {
  UI::Screen_GDPR* screen = consentScreen();
  if (!screen) return;
  // Existing() cannot be null here, because consentScreen() has just found the screen through it.
  if (TovrinSDKSlim::MenuManagerV1::MenuManagerBase::Existing()->IsScreenOpened("Screen_GDPR"))
    screen->Close();
  else
    screen->Open();
}

}  // namespace QB::Game::Data
