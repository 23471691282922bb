#pragma once
// The configuration's ads switch (GameConfig.AdsMediation): placeholder ads in place of a network's, for exercising
// the whole ad flow without one. Only a debug build (or the editor) may use them, so a release build never shows one.
#include <string>

#include "platform/engine/event.h"
#include "platform/engine/reflect.h"

namespace TovrinSDKSlim {

class AdsMediation {
 public:
  using UseDummyAdsOnDeviceFromTestSuiteChange = engine::Event<bool>;
  // Raised with the new value whenever a test tool forces the switch.
  inline static UseDummyAdsOnDeviceFromTestSuiteChange OnUseDummyAdsOnDeviceFromTestSuiteChangeEvent;

  std::string dummyText;  // nothing reads it

  bool UseDummyAdsOnDevice() const;
  void SetForceUseDummyAdsOnDevice(bool i_Value);
  void ToggleForceUseDummyAdsOnDevice();

  // The remote switches and thresholds as the editor shows them: reading gives the current value; writing makes v
  // the value's default and stores it. Without remote settings in the registry, reads give the stored values (else the
  // defaults) and writes do nothing.
  bool IsAdsEnabled() const;
  void SetIsAdsEnabled(bool v);
  bool IsBannerEnabled() const;
  void SetIsBannerEnabled(bool v);
  bool IsInterstitialEnabled() const;
  void SetIsInterstitialEnabled(bool v);
  bool IsRewardVideosEnabled() const;
  void SetIsRewardVideosEnabled(bool v);
  int InterstitialMinLevel() const;
  void SetInterstitialMinLevel(int v);
  int RewardVideoCoolDown() const;
  void SetRewardVideoCoolDown(int v);
  int InterstitialCoolDown() const;
  void SetInterstitialCoolDown(int v);
  void SelectRemoteConfig() {}

  void Reflect(engine::Reflector& r) {
    r.Field("dummyText", dummyText);
    r.Field("m_UseDummyAdsOnDevice", m_UseDummyAdsOnDevice);
  }

 private:
  bool m_UseDummyAdsOnDevice = false;
};

}  // namespace TovrinSDKSlim
