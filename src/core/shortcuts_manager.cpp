/*
 * Turns a shortcut name into an action once a configuration in debug mode is found. Game-loop
 * names raise the event that subscribers joined through GameLoopAction; the others toggle the
 * on-screen buttons or drive the banner ad.
 */
#include "core/shortcuts_manager.h"

#include "ads/ads_manager_base.h"
#include "core/constants.h"
#include "core/game_config_base.h"
#include "core/managers_base.h"

namespace TovrinSDKSlim {

void ShortcutsManager::TriggerShortcut(std::string_view i_Type) {
  GameConfigBase* config = GameConfigBase::ShippedBase();
  if (!config || !config->DebugBase().DebugMode()) return;
  if (engine::Event<>* action = GameLoopAction(i_Type)) {
    action->Raise();
    return;
  }
  if (i_Type == k_ToggleGameLoopButtons) {
    config->DebugBase().SetShowGameLoopButtons(!config->DebugBase().ShowGameLoopButtons());
    return;
  }
  if (i_Type != k_ShowBanner && i_Type != k_HideBanner) return;
  auto& ads = ManagersBase::Current()->Ads;
  if (!ads) return;
  if (i_Type == k_ShowBanner) {
    ads->ShowBanner({}, std::string(Constants::k_None));
  } else {
    ads->HideBanner();
  }
}

engine::Event<>* ShortcutsManager::GameLoopAction(std::string_view i_Type) {
  // The events sit in a fixed array, so the returned pointer stays valid as long as this manager
  // lives.
  for (Action& a : m_GameLoopActions)
    if (a.name == i_Type) return &a.event;
  return nullptr;
}

void ShortcutsManager::OnDisable() {
  Singleton::OnDisable();
  // Subscribers have to add themselves again after the manager has been disabled.
  for (Action& a : m_GameLoopActions) a.event.Clear();
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::ShortcutsManager);
