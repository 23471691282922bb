#pragma once
// Holds the remote values and announces, once per run, that they are settled: when the analytics layer reports the
// services ready it asks for fresh values and waits at most FirebaseRemoteConfigTimeout seconds of game time; the
// answer, or the end of the wait, makes the announcement, whichever comes first.
#include "core/singleton.h"
#include "platform/engine/event.h"
#include "platform/engine/routine.h"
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

  // Editor buttons: the cache age of a release, none for testing, and a clean store.
  void SetProductionMode() { FirebaseRemoteConfig.FetchTimeSpanHours = 6; }
  void SetTestMode() { FirebaseRemoteConfig.FetchTimeSpanHours = 0; }
  static void DeleteAllPlayerPrefs();

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnAwakeEvent() override;
  void OnEnable() override;
  void OnDisable() override;

  // On the analytics layer's ready event: fetch, and start the wait.
  void OnFirebaseInitialized();
  // Announces once; whatever comes later (the end of the wait, a late answer) is ignored.
  void onFirebaseRemotConfigUpdatedCompletion(bool i_IsUpdated);

  bool m_IsFirebaseRemoteCalled = false;  // the announcement has been made

 private:
  engine::Routine timeoutRoutine();
  engine::RoutineHandle m_Timeout;
};

}  // namespace TovrinSDKSlim
