#include "remote/remote_settings_manager.h"

#include "analytics/analytics_manager_base.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/prefs_store.h"

namespace TovrinSDKSlim {

void RemoteSettingsManager::DeleteAllPlayerPrefs() {
  engine::prefs::PlayerPrefs::DeleteAll();
}

void RemoteSettingsManager::OnAwakeEvent() {
  Singleton::OnAwakeEvent();
  FirebaseRemoteConfig.Init();
}

void RemoteSettingsManager::OnEnable() {
  Singleton::OnEnable();
  AnalyticsManagerBase::OnFirebaseInitializedEvent.Add(this, &RemoteSettingsManager::OnFirebaseInitialized);
}

void RemoteSettingsManager::OnDisable() {
  Singleton::OnDisable();
  AnalyticsManagerBase::OnFirebaseInitializedEvent.Remove(this, &RemoteSettingsManager::OnFirebaseInitialized);
}

void RemoteSettingsManager::OnFirebaseInitialized() {
  FirebaseRemoteConfig.OnFirebaseInitialized();
  // Settled for this run: a second ready report neither asks again nor changes values the game has already read.
  if (m_IsFirebaseRemoteCalled) return;
  if (!(engine::Application::isEditor() && IgnoreRemoteConfigInEditor)) {
    FirebaseRemoteConfig.SetFetchTimeout(FirebaseRemoteConfigTimeout);
    FirebaseRemoteConfig.Fetch([this](bool i_IsUpdated) { onFirebaseRemotConfigUpdatedCompletion(i_IsUpdated); });
  }
  if (m_IsFirebaseRemoteCalled) return;  // a fresh cache has answered already
  StopCoroutine(m_Timeout);
  // A routine of this manager rather than a tween: a game reset kills tweens, and must not cancel the announcement.
  m_Timeout = StartCoroutine(timeoutRoutine());
}

engine::Routine RemoteSettingsManager::timeoutRoutine() {
  co_await engine::WaitForSeconds(FirebaseRemoteConfigTimeout);
  m_Timeout = {};
  onFirebaseRemotConfigUpdatedCompletion(false);
}

void RemoteSettingsManager::onFirebaseRemotConfigUpdatedCompletion(bool i_IsUpdated) {
  if (m_IsFirebaseRemoteCalled) return;
  m_IsFirebaseRemoteCalled = true;
  StopCoroutine(m_Timeout);
  m_Timeout = {};
  FirebaseRemoteConfig.CancelFetch();  // an answer after the announcement changes nothing this run
  OnFirebaseRemotConfigUpdated.Raise(i_IsUpdated);
}

void RemoteSettingsManager::Reflect(engine::Reflector& r) {
  Singleton::Reflect(r);
  r.Field("FirebaseRemoteConfigTimeout", FirebaseRemoteConfigTimeout);
  r.Field("IgnoreRemoteConfigInEditor", IgnoreRemoteConfigInEditor);
  r.Field("FirebaseRemoteConfig", FirebaseRemoteConfig);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::RemoteSettingsManager);
