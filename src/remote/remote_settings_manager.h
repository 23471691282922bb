#pragma once
// Holds the remote values and announces, once per run, that they are settled. For now it holds the values only; the
// fetch after the services' ready event, the time-out and the announcement come with the remote-configuration work.
#include "core/singleton.h"
#include "platform/engine/event.h"
#include "remote/firebase_remote_config_base.h"

namespace TovrinSDKSlim {

class RemoteSettingsManager : public Singleton<RemoteSettingsManager> {
 public:
  using FirebaseRemoteConfigUpdatedEvent = engine::Event<bool>;
  // The announcement: i_IsUpdated tells whether fresh values arrived.
  inline static FirebaseRemoteConfigUpdatedEvent OnFirebaseRemotConfigUpdated;

  float FirebaseRemoteConfigTimeout = 3;  // seconds of game time to wait for the fetch
  bool IgnoreRemoteConfigInEditor = false;
  ::TovrinSDKSlim::FirebaseRemoteConfigBase FirebaseRemoteConfig;  // qualified: the member takes a type's name

  void Reflect(engine::Reflector& r) override;

 protected:
  bool m_IsFirebaseRemoteCalled = false;  // the announcement has been made
};

}  // namespace TovrinSDKSlim
