/*
 * Implements the registry's editor operations, its reflection and its wake. The three Simulate
 * buttons only pass a name to the shortcuts manager, which decides whether anything happens.
 */
#include "core/managers_base.h"

#include "ads/ads_manager_base.h"
#include "analytics/analytics_manager_base.h"
#include "core/game_manager_base.h"
#include "core/shortcuts_manager.h"
#include "core/storage_manager_base.h"
#include "feel/haptic_manager.h"
#include "platform/engine/runtime.h"
#include "remote/remote_settings_manager.h"
#include "ui/interaction_manager.h"
#include "ui/splash_screen_manager.h"

namespace TovrinSDKSlim {

namespace {
// Needs T complete, which is why every manager's header is included here while the registry's own
// header only declares the classes.
template <class T>
void fillIfEmpty(engine::Ref<T>& i_Ref, const engine::Component& i_Registry) {
  if (!i_Ref) i_Ref = i_Registry.GetComponentInChildren<T>(true);
}
}  // namespace

// Instance() makes a shortcuts manager when the scene has none, so the result needs no null test.
void ManagersBase::SimulateLevelCompleted() {
  ShortcutsManager::Instance()->TriggerShortcut(ShortcutsManager::k_LevelComplete);
}

void ManagersBase::SimulateLevelFailedWithRevive() {
  ShortcutsManager::Instance()->TriggerShortcut(ShortcutsManager::k_LevelFailedWithRevive);
}

void ManagersBase::SimulateLevelFailed() {
  ShortcutsManager::Instance()->TriggerShortcut(ShortcutsManager::k_LevelFailed);
}

void ManagersBase::Reset() {
  fillIfEmpty(SplashScreen, *this);
  fillIfEmpty(Ads, *this);
  fillIfEmpty(Analytics, *this);
  fillIfEmpty(RemoteSettings, *this);
  fillIfEmpty(Storage, *this);
  fillIfEmpty(GameManager, *this);
  fillIfEmpty(HapticManager, *this);
  fillIfEmpty(InteractionManager, *this);
}

void ManagersBase::Reflect(engine::Reflector& r) {
  Singleton::Reflect(r);
  r.Field("IsHapticEnabled", IsHapticEnabled);
  r.Field("SplashScreen", SplashScreen);
  r.Field("Ads", Ads);
  r.Field("Analytics", Analytics);
  r.Field("RemoteSettings", RemoteSettings);
  r.Field("Storage", Storage);
  r.Field("GameManager", GameManager);
  r.Field("HapticManager", HapticManager);
  r.Field("InteractionManager", InteractionManager);
  r.Field("Template", Template);
}

// Runs only on the instance that won registration, so a discarded duplicate never reaches the log
// switch.
void ManagersBase::OnAwakeEvent() {
  Singleton::OnAwakeEvent();
  engine::Debug::SetLogEnabled(false);
}

}  // namespace TovrinSDKSlim
