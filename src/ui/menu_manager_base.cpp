#include "ui/menu_manager_base.h"

#include <algorithm>

#include "core/game_manager_base.h"

namespace TovrinSDKSlim::MenuManagerV1 {

using GameManagerV1::GameManagerBase;

void MenuManagerBase::OpenMenuScreen(std::string_view i_MenuScreen) {
  OpenedScreens.emplace_back(i_MenuScreen);
}

void MenuManagerBase::CloseMenuScreen(std::string_view i_MenuScreen) {
  auto it = std::find(OpenedScreens.begin(), OpenedScreens.end(), i_MenuScreen);
  if (it != OpenedScreens.end()) OpenedScreens.erase(it);
}

bool MenuManagerBase::IsScreenOpened(std::string_view i_MenuScreen) const {
  return std::find(OpenedScreens.begin(), OpenedScreens.end(), i_MenuScreen) != OpenedScreens.end();
}

void MenuManagerBase::OnEnable() {
  GameManagerBase::OnGameReset.Add(this, &MenuManagerBase::OnCoreLoop_Reset);
}

void MenuManagerBase::OnDisable() {
  Singleton::OnDisable();
  GameManagerBase::OnGameReset.Remove(this, &MenuManagerBase::OnCoreLoop_Reset);
}

void MenuManagerBase::OnCoreLoop_Reset() {
  OpenedScreens.clear();
}

}  // namespace TovrinSDKSlim::MenuManagerV1

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::MenuManagerV1::MenuManagerBase);
