#pragma once
// The registry of the central managers, which live as its children: Managers::Instance()->Storage, ->Ads, ... Its
// wake switches the engine log off for the whole application, in every build. The fields hold the framework's bases,
// so a game's managers fit without the framework knowing them; ManagersBase::Current() is the registry for code that
// knows only this class.
#include "core/singleton.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

namespace TovrinSDKSlim {
class SplashScreenManager;
class RemoteSettingsManager;
class HapticManager;
class InteractionManager;
class AdsManagerBase;
class AnalyticsManagerBase;
class StorageManagerBase;
namespace GameManagerV1 {
class GameManagerBase;
}
}  // namespace TovrinSDKSlim

namespace QB::Game::Managers {
class Managers;
}

namespace TovrinSDKSlim {

class ManagersBase : public Singleton<QB::Game::Managers::Managers> {
 public:
  bool IsHapticEnabled = false;  // consulted before every haptic
  engine::Ref<::TovrinSDKSlim::SplashScreenManager> SplashScreen;
  engine::Ref<::TovrinSDKSlim::AdsManagerBase> Ads;
  engine::Ref<::TovrinSDKSlim::AnalyticsManagerBase> Analytics;
  engine::Ref<::TovrinSDKSlim::RemoteSettingsManager> RemoteSettings;
  engine::Ref<::TovrinSDKSlim::StorageManagerBase> Storage;
  engine::Ref<::TovrinSDKSlim::GameManagerV1::GameManagerBase> GameManager;
  engine::Ref<::TovrinSDKSlim::HapticManager> HapticManager;
  engine::Ref<::TovrinSDKSlim::InteractionManager> InteractionManager;
  engine::TemplateRef Template;  // the template the registry object is made from (editor use)

  // Instance() and Existing() as this class.
  static ManagersBase* Current() { return InstanceAs<ManagersBase>(); }
  static ManagersBase* CurrentIfAny() { return ExistingAs<ManagersBase>(); }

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
