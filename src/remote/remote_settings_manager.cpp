#include "remote/remote_settings_manager.h"

namespace TovrinSDKSlim {

void RemoteSettingsManager::Reflect(engine::Reflector& r) {
  Singleton::Reflect(r);
  r.Field("FirebaseRemoteConfigTimeout", FirebaseRemoteConfigTimeout);
  r.Field("IgnoreRemoteConfigInEditor", IgnoreRemoteConfigInEditor);
  r.Field("FirebaseRemoteConfig", FirebaseRemoteConfig);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::RemoteSettingsManager);
