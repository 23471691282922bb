#include "remote/firebase_remote_config_base.h"

#include "platform/prefs/prefs_store.h"

namespace TovrinSDKSlim {

using engine::prefs::PlayerPrefs;

std::string FirebaseRemoteConfigBase::FirebaseStringValue::Value() const {
  return PlayerPrefs::GetString(Key, m_DefaultValue);
}
void FirebaseRemoteConfigBase::FirebaseStringValue::SetValue(const std::string& i_Value) {
  PlayerPrefs::SetString(Key, i_Value);
}

int FirebaseRemoteConfigBase::FirebaseIntValue::Value() const {
  return PlayerPrefs::GetInt(Key, m_DefaultValue);
}
void FirebaseRemoteConfigBase::FirebaseIntValue::SetValue(const int& i_Value) {
  PlayerPrefs::SetInt(Key, i_Value);
}

float FirebaseRemoteConfigBase::FirebaseFloatValue::Value() const {
  return PlayerPrefs::GetFloat(Key, m_DefaultValue);
}
void FirebaseRemoteConfigBase::FirebaseFloatValue::SetValue(const float& i_Value) {
  PlayerPrefs::SetFloat(Key, i_Value);
}

bool FirebaseRemoteConfigBase::FirebaseBoolValue::Value() const {
  return PlayerPrefs::GetInt(Key, m_DefaultValue ? 1 : 0) == 1;
}
void FirebaseRemoteConfigBase::FirebaseBoolValue::SetValue(const bool& i_Value) {
  PlayerPrefs::SetInt(Key, i_Value ? 1 : 0);
}

void FirebaseRemoteConfigBase::Reflect(engine::Reflector& r) {
  r.Field("FetchTimeSpanHours", FetchTimeSpanHours);
  r.Field("FlushDeviceConfig", FlushDeviceConfig);
  r.Field("ConfigVersion", ConfigVersion);
  r.Field("MaxContinueAmount", MaxContinueAmount);
  r.Field("ABTestVersion", ABTestVersion);
  r.Field("IsAdsEnabled", IsAdsEnabled);
  r.Field("IsBannerEnabled", IsBannerEnabled);
  r.Field("IsInterstitialEnabled", IsInterstitialEnabled);
  r.Field("IsRewardVideosEnabled", IsRewardVideosEnabled);
  r.Field("InterstitalSessionStartEnabled", InterstitalSessionStartEnabled);
  r.Field("InterstitialLevelCompleteCounter", InterstitialLevelCompleteCounter);
  r.Field("InterstitialLevelFailedCounter", InterstitialLevelFailedCounter);
  r.Field("InterstitialMinLevel", InterstitialMinLevel);
  r.Field("RewardVideoCoolDown", RewardVideoCoolDown);
  r.Field("InterstitialCoolDown", InterstitialCoolDown);
  r.Field("IsTestSuiteEnabled", IsTestSuiteEnabled);
  r.Field("IsRateUsEnabled", IsRateUsEnabled);
}

}  // namespace TovrinSDKSlim
