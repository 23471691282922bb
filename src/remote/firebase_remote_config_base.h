#pragma once
// The remotely configurable values. Each value lives in the preference store under its remote key, so a value once
// written survives restarts and the built-in default applies until then. The fetch, the flush marker and the
// defaults map come with the remote-configuration work.
#include <string>

#include "platform/engine/reflect.h"

namespace TovrinSDKSlim {

class FirebaseRemoteConfigBase {
 public:
  template <class T>
  class FirebaseGenericValueType {
   public:
    FirebaseGenericValueType(std::string i_Key, T i_DefaultValue)
        : Key(std::move(i_Key)), m_DefaultValue(std::move(i_DefaultValue)) {}
    virtual ~FirebaseGenericValueType() = default;

    virtual T Value() const = 0;
    virtual void SetValue(const T& i_Value) = 0;

    // Replaces the default; with i_UpdateValue also stores it as the current value.
    void SetToDefaultValue(const T& i_DefaultValue, bool i_UpdateValue) {
      m_DefaultValue = i_DefaultValue;
      if (i_UpdateValue) SetValue(i_DefaultValue);
    }
    const T& DefaultValue() const { return m_DefaultValue; }

    void Reflect(engine::Reflector& r) {
      r.Field("Key", Key);
      r.Field("m_DefaultValue", m_DefaultValue);
    }

    std::string Key;  // the remote key, also the preference-store key

   protected:
    T m_DefaultValue;
  };

  class FirebaseStringValue : public FirebaseGenericValueType<std::string> {
   public:
    using FirebaseGenericValueType::FirebaseGenericValueType;
    std::string Value() const override;
    void SetValue(const std::string& i_Value) override;
  };

  class FirebaseIntValue : public FirebaseGenericValueType<int> {
   public:
    using FirebaseGenericValueType::FirebaseGenericValueType;
    int Value() const override;
    void SetValue(const int& i_Value) override;
  };

  class FirebaseFloatValue : public FirebaseGenericValueType<float> {
   public:
    using FirebaseGenericValueType::FirebaseGenericValueType;
    float Value() const override;
    void SetValue(const float& i_Value) override;
  };

  // Stored as the integer 1 or 0; true exactly when the stored integer is 1.
  class FirebaseBoolValue : public FirebaseGenericValueType<bool> {
   public:
    using FirebaseGenericValueType::FirebaseGenericValueType;
    bool Value() const override;
    void SetValue(const bool& i_Value) override;
  };

  virtual ~FirebaseRemoteConfigBase() = default;

  // Hours a cached fetch stays fresh before the service is asked again (0 in test mode).
  int FetchTimeSpanHours = 6;
  // Build-side marker: when it differs from the stored one, every stored remote value is discarded at start-up.
  std::string FlushDeviceConfig = "1";

  // The keys are spelled exactly as the service and the store know them, "Interstital" included.
  FirebaseStringValue ConfigVersion{"ConfigVersion", "0.1"};
  FirebaseIntValue MaxContinueAmount{"MaxContinueAmount", 1};
  FirebaseStringValue ABTestVersion{"ABTestVersion", ""};
  FirebaseBoolValue IsAdsEnabled{"IsAdsEnabled", true};
  FirebaseBoolValue IsBannerEnabled{"IsBannerEnabled", false};
  FirebaseBoolValue IsInterstitialEnabled{"IsInterstitialEnabled", false};
  FirebaseBoolValue IsRewardVideosEnabled{"IsRewardVideosEnabled", true};
  FirebaseBoolValue InterstitalSessionStartEnabled{"InterstitalSessionStartEnabled", false};
  FirebaseIntValue InterstitialLevelCompleteCounter{"InterstitialLevelCompleteCounter", 0};
  FirebaseIntValue InterstitialLevelFailedCounter{"InterstitialLevelFailedCounter", 0};
  FirebaseIntValue InterstitialMinLevel{"InterstitialMinLevel", 0};
  FirebaseIntValue RewardVideoCoolDown{"RewardVideoCoolDown", 0};
  FirebaseIntValue InterstitialCoolDown{"InterstitialCoolDown", 0};
  FirebaseBoolValue IsTestSuiteEnabled{"IsTestSuiteEnabled", false};
  FirebaseBoolValue IsRateUsEnabled{"IsRateUsEnabled", true};

  // Interstitials are paced by time as soon as either cool-down is set.
  bool IsInterstitialTimeBased() const { return RewardVideoCoolDown.Value() > 0 || InterstitialCoolDown.Value() > 0; }

  virtual void Reflect(engine::Reflector& r);
};

}  // namespace TovrinSDKSlim
