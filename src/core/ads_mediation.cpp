/*
 * Holds a local switch for placeholder ads and passes the other settings through to remote
 * configuration. Those accessors share two helpers, read and write, which take a pointer to the
 * member wanted and look up the live settings on every call.
 */
#include "core/ads_mediation.h"

#include "core/managers_base.h"
#include "platform/engine/runtime.h"
#include "remote/remote_settings_manager.h"

namespace TovrinSDKSlim {

bool AdsMediation::UseDummyAdsOnDevice() const {
  // In the editor the flag alone decides; elsewhere a debug build is needed as well.
  if (engine::Application::isEditor()) return m_UseDummyAdsOnDevice;
  return m_UseDummyAdsOnDevice && engine::Application::isDebugBuild();
}

void AdsMediation::SetForceUseDummyAdsOnDevice(bool i_Value) {
  m_UseDummyAdsOnDevice = i_Value;
  // Listeners receive the raw flag, while UseDummyAdsOnDevice can still answer false outside a
  // debug build.
  OnUseDummyAdsOnDeviceFromTestSuiteChangeEvent.Raise(i_Value);
}

void AdsMediation::ToggleForceUseDummyAdsOnDevice() {
  SetForceUseDummyAdsOnDevice(!m_UseDummyAdsOnDevice);
}

namespace {
// Null until both the managers and their remote settings exist. The result is not cached, so
// callers pick up the settings as soon as they appear.
FirebaseRemoteConfigBase* remote() {
  ManagersBase* managers = ManagersBase::CurrentIfAny();
  return managers && managers->RemoteSettings ? &managers->RemoteSettings->FirebaseRemoteConfig : nullptr;
}
// V is the wrapper type of the setting and T the plain value it yields, so one body serves the
// bool and int getters.
template <class V, class T>
T read(V FirebaseRemoteConfigBase::*i_Value) {
  // Built once for each pair of V and T, on the first read, and then reused.
  static const FirebaseRemoteConfigBase s_Stored;  // the same store under the same keys
  const FirebaseRemoteConfigBase* r = remote();
  return r ? (r->*i_Value).Value() : (s_Stored.*i_Value).Value();
}
template <class V, class T>
void write(V FirebaseRemoteConfigBase::*i_Value, const T& v) {
  if (FirebaseRemoteConfigBase* r = remote()) (r->*i_Value).SetToDefaultValue(v, true);
}
using Remote = FirebaseRemoteConfigBase;
}  // namespace

bool AdsMediation::IsAdsEnabled() const {
  // T appears only in the return type of read and cannot be deduced, so getters name both types;
  // setters let the arguments decide.
  return read<Remote::FirebaseBoolValue, bool>(&Remote::IsAdsEnabled);
}
void AdsMediation::SetIsAdsEnabled(bool v) {
  write(&Remote::IsAdsEnabled, v);
}
bool AdsMediation::IsBannerEnabled() const {
  return read<Remote::FirebaseBoolValue, bool>(&Remote::IsBannerEnabled);
}
void AdsMediation::SetIsBannerEnabled(bool v) {
  write(&Remote::IsBannerEnabled, v);
}
bool AdsMediation::IsInterstitialEnabled() const {
  return read<Remote::FirebaseBoolValue, bool>(&Remote::IsInterstitialEnabled);
}
void AdsMediation::SetIsInterstitialEnabled(bool v) {
  write(&Remote::IsInterstitialEnabled, v);
}
bool AdsMediation::IsRewardVideosEnabled() const {
  return read<Remote::FirebaseBoolValue, bool>(&Remote::IsRewardVideosEnabled);
}
void AdsMediation::SetIsRewardVideosEnabled(bool v) {
  write(&Remote::IsRewardVideosEnabled, v);
}
int AdsMediation::InterstitialMinLevel() const {
  // The int settings take the same route, with values passed on unclamped.
  return read<Remote::FirebaseIntValue, int>(&Remote::InterstitialMinLevel);
}
void AdsMediation::SetInterstitialMinLevel(int v) {
  write(&Remote::InterstitialMinLevel, v);
}
int AdsMediation::RewardVideoCoolDown() const {
  return read<Remote::FirebaseIntValue, int>(&Remote::RewardVideoCoolDown);
}
void AdsMediation::SetRewardVideoCoolDown(int v) {
  write(&Remote::RewardVideoCoolDown, v);
}
int AdsMediation::InterstitialCoolDown() const {
  return read<Remote::FirebaseIntValue, int>(&Remote::InterstitialCoolDown);
}
void AdsMediation::SetInterstitialCoolDown(int v) {
  write(&Remote::InterstitialCoolDown, v);
}

}  // namespace TovrinSDKSlim
