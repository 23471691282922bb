#pragma once
// The remotely configurable values. Each value lives in the preference store under its remote key, so a value once
// written survives restarts and the built-in default applies until then. A fetch from the address in the game
// settings writes what the answer brings, through the same store.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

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

  using ConfigValue = std::variant<std::string, int, float, bool>;
  // Key to value in the order the values were added, which is the order of the listing.
  using ConfigValues = std::vector<std::pair<std::string, ConfigValue>>;
  using FirebaseRemoteConfigUpdatedEvent = std::function<void(bool i_IsUpdated)>;

  // What one answer of the remote service says, read without touching the store. ok false: the answer as a whole
  // is unusable and nothing of it applies. messages: one line each, for what was set aside.
  struct RemoteAnswer {
    bool ok = false;
    ConfigValues values;  // known keys with values of their key's type, in the answer's order
    std::vector<std::string> messages;
  };

  static constexpr std::size_t k_MaxAnswerBytes = 64 * 1024;
  // Unix seconds, as text, of the last fetch whose answer was applied.
  static constexpr const char* k_LastFetchTimeKey = "RemoteConfigLastFetchTime";

  virtual ~FirebaseRemoteConfigBase() = default;

  // Start-up, when the manager wakes: the defaults map, the flush check, the listing to the engine log.
  void Init();
  virtual void SetDefaults();
  virtual void OnFirebaseInitialized() {}
  virtual void RefrectPropertiesSafe() {}
  // Asks the address in the game settings for fresh values. Empty address: nothing is asked and nothing answers.
  // Values younger than FetchTimeSpanHours: i_CompletionHandler(false) at once. Otherwise one exchange on a worker
  // thread (none while one is running); its answer applies on the main thread and the handler hears whether a value
  // changed (false for an unusable answer, said in one stderr line).
  void Fetch(FirebaseRemoteConfigUpdatedEvent i_CompletionHandler);
  // The answer of the exchange in flight, if any, is dropped when it comes: nothing applies, no handler runs.
  void CancelFetch() { m_FetchLife.alive.reset(); }
  // Bounds each exchange in time (the manager sets its own wait here).
  void SetFetchTimeout(double i_Seconds) { m_FetchTimeoutSeconds = i_Seconds; }

  // The answer's text read against the keys and types of this set.
  RemoteAnswer ReadAnswer(std::string_view i_Text) const;
  // Writes each value through its own setter, all in one store transaction; true when a value now reads differently.
  bool ApplyValues(const ConfigValues& i_Values);
  // The cached values are younger than FetchTimeSpanHours at i_NowSeconds; a stored time in the future (a clock set
  // back) is not.
  bool IsCacheFresh(int64_t i_NowSeconds) const;
  // The defaults map as the debug log shows it.
  std::string DefaultValuesListing() const;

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

  // Key to current value of every remote value, built at start-up.
  ConfigValues ConfigDefaults;

  virtual void Reflect(engine::Reflector& r);

 private:
  // Visits the fifteen values in the order of the defaults map.
  template <class F>
  void forEachValue(F&& f);
  template <class F>
  void forEachValue(F&& f) const;

  // Each exchange holds a weak view of this: a set destroyed, copied over or cancelled never hears an old answer.
  struct FetchLife {
    std::shared_ptr<char> alive;
    FetchLife() = default;
    FetchLife(const FetchLife&) {}
    FetchLife& operator=(const FetchLife&) {
      alive.reset();
      return *this;
    }
  };
  FetchLife m_FetchLife;
  double m_FetchTimeoutSeconds = 3;
};

}  // namespace TovrinSDKSlim
