/*
 * Routes open and close requests by name to the screens in the registry and keeps the list of open
 * ones. With a registry, OpenMenuScreen and CloseMenuScreen only ask the screen; the list changes
 * when the end of a transition is reported through the OnMenu_ handlers. Without one, the same two
 * calls edit the list directly.
 */
#include "ui/menu_manager_base.h"

#include <algorithm>

#include "core/game_manager_base.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"
#include "ui/menu_screen_base.h"
#include "ui/menu_screens_refs.h"

namespace TovrinSDKSlim::MenuManagerV1 {

using GameManagerV1::GameManagerBase;

MenuScreenBase* MenuManagerBase::findScreen(const std::string& i_Name) const {
  MenuScreensRefs* refs = m_MenuScreensRefs.Get();
  return refs ? refs->Find(i_Name) : nullptr;
}

std::string MenuManagerBase::shortNameOf(std::type_index i_Type) {
  const engine::TypeEntry* entry = engine::TypeRegistry::Find(i_Type);
  return entry ? entry->shortName : std::string();
}

void MenuManagerBase::OpenMenuScreen(std::string_view i_MenuScreen) {
  if (!m_MenuScreensRefs) {
    OpenedScreens.emplace_back(i_MenuScreen);
    return;
  }
  // A name the registry does not hold is ignored, and this call itself lists nothing: the entry
  // comes with OnMenu_ScreenOpenEnd.
  if (MenuScreenBase* screen = findScreen(std::string(i_MenuScreen))) screen->Open();
}

void MenuManagerBase::CloseMenuScreen(std::string_view i_MenuScreen) {
  if (!m_MenuScreensRefs) {
    auto it = std::find(OpenedScreens.begin(), OpenedScreens.end(), i_MenuScreen);
    // Removes one entry only, so a name opened twice still counts as open after one close.
    if (it != OpenedScreens.end()) OpenedScreens.erase(it);
    return;
  }
  if (MenuScreenBase* screen = findScreen(std::string(i_MenuScreen))) screen->Close();
}

void MenuManagerBase::CloseAll() {
  MenuScreensRefs* refs = m_MenuScreensRefs.Get();
  if (!refs) return;
  // A screen's close may change the registry's neighbours (it never adds screens): walk a copy.
  auto screens = refs->MenuScreenList();
  for (auto& [name, screen] : screens)
    if (MenuScreenBase* s = screen.Get()) s->Close();
}

bool MenuManagerBase::IsScreenOpened(std::string_view i_MenuScreen) const {
  if (!m_MenuScreensRefs)
    return std::find(OpenedScreens.begin(), OpenedScreens.end(), i_MenuScreen) != OpenedScreens.end();
  MenuScreenBase* screen = findScreen(std::string(i_MenuScreen));
  if (!screen) return false;
  // The list holds object names, which may differ from the name asked for, so the screen is looked
  // up first and its own name compared.
  return std::find(OpenedScreens.begin(), OpenedScreens.end(), screen->name()) != OpenedScreens.end();
}

void MenuManagerBase::OnMenu_ScreenOpenEnd(MenuScreenBase* i_Screen) {
  if (i_Screen) OpenedScreens.push_back(i_Screen->name());
}

void MenuManagerBase::OnMenu_ScreenCloseEnd(MenuScreenBase* i_Screen) {
  if (!i_Screen) return;
  auto it = std::find(OpenedScreens.begin(), OpenedScreens.end(), i_Screen->name());
  if (it != OpenedScreens.end()) OpenedScreens.erase(it);
}

void MenuManagerBase::OnEnable() {
  m_Subscriptions.Add(GameManagerBase::OnGameReset, this, &MenuManagerBase::OnCoreLoop_Reset);
}

void MenuManagerBase::OnDisable() {
  Singleton::OnDisable();
  m_Subscriptions.Clear();
}

void MenuManagerBase::OnCoreLoop_Reset() {
  // Cleared even with no registry, where the entries are the names recorded by OpenMenuScreen.
  OpenedScreens.clear();
  MenuScreensRefs* refs = m_MenuScreensRefs.Get();
  if (!refs) return;
  // Copied as in CloseAll, so that a Reset that touches the registry does not disturb the loop.
  auto screens = refs->MenuScreenList();
  for (auto& [name, screen] : screens)
    if (MenuScreenBase* s = screen.Get()) s->Reset();
}

}  // namespace TovrinSDKSlim::MenuManagerV1

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::MenuManagerV1::MenuManagerBase);
