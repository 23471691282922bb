#pragma once
// The registry of the central managers, which live as its children: Managers::Instance()->Storage, ->Ads, ... Its
// wake switches the engine log off for the whole application, in every build.
#include "core/singleton.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

namespace TovrinSDKSlim {
class SplashScreenManager;
class RemoteSettingsManager;
class HapticManager;
class InteractionManager;
}  // namespace TovrinSDKSlim

namespace QB::Game::Managers {
class Managers;
class AdsManager;
class AnalyticsManager;
class StorageManager;
class GameManager;
}  // namespace QB::Game::Managers

namespace TovrinSDKSlim {

class ManagersBase : public Singleton<QB::Game::Managers::Managers> {
 public:
  bool IsHapticEnabled = false;  // consulted before every haptic
  engine::Ref<::TovrinSDKSlim::SplashScreenManager> SplashScreen;
  engine::Ref<::QB::Game::Managers::AdsManager> Ads;
  engine::Ref<::QB::Game::Managers::AnalyticsManager> Analytics;
  engine::Ref<::TovrinSDKSlim::RemoteSettingsManager> RemoteSettings;
  engine::Ref<::QB::Game::Managers::StorageManager> Storage;
  engine::Ref<::QB::Game::Managers::GameManager> GameManager;
  engine::Ref<::TovrinSDKSlim::HapticManager> HapticManager;
  engine::Ref<::TovrinSDKSlim::InteractionManager> InteractionManager;
  engine::TemplateRef Template;  // the template the registry object is made from (editor use)

  // Editor buttons: the debug shortcuts of the same names.
  void SimulateLevelCompleted();
  void SimulateLevelFailedWithRevive();
  void SimulateLevelFailed();

  // Editor reset: fills every empty reference with the first manager of its type on this object or its children;
  // references already set stay.
  void Reset();

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnAwakeEvent() override;
};

}  // namespace TovrinSDKSlim
