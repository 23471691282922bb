#pragma once
// The SDK's project-wide settings (assets/config/GameSettings.json), read through GameSettings::Instance(): the
// build's identity and store identifiers, the outside services' addresses, the ads network's keys and ad units, the
// rate-us rules.
#include <string>
#include <vector>

#include "ads/mediation_network.h"
#include "core/singleton.h"
#include "platform/engine/reflect.h"

namespace TovrinSDKSlim {

// When the rate-us popup may be offered on one of its levels.
enum class ePopupMode { LevelLoad = 1, LevelComplete = 2 };

class GameSettings : public SingletonAsset<GameSettings> {
 public:
  // Build identity, store and attribution identifiers.
  struct GeneralEditor {
    std::string ProductName = "Crowd Sumo";
    std::string Version = "0.1.0";
    std::string GooglePlayId;  // the Android store identifier; empty: no store page
    std::string AppStoreId;
    std::string AppsFlyerId;  // attribution developer key; empty: the service is not in use
    std::string AdjustId;
    std::string AppMetricaId;
    void Reflect(engine::Reflector& r);
  };

  struct RemoteSettingsEditor {
    // Where remote values are fetched from: an http://, https:// or file:// address. Empty: the fetch answers nothing
    // and the local defaults stand.
    std::string FetchAddress;
    void Reflect(engine::Reflector& r) { r.Field("FetchAddress", FetchAddress); }
  };

  struct AnalyticsEditor {
    // Allowed values of the measurement service's three custom dimensions; a value outside its list is dropped.
    std::vector<std::string> GameAnalyticsCustomDimensions01{"ConfigVersion_0.1", "ConfigVersion_0.1.0",
                                                             "ConfigVersion_0.2", "ConfigVersion_0.2.0",
                                                             "ConfigVersion_0.3", "ConfigVersion_0.3.0"};
    std::vector<std::string> GameAnalyticsCustomDimensions02{"LevelComplete_1", "LevelComplete_2", "LevelComplete_3",
                                                             "LevelComplete_4", "LevelComplete_5", "LevelComplete_10"};
    std::vector<std::string> GameAnalyticsCustomDimensions03;
    std::vector<std::string> FacebookAppIds;  // the social network's application ids, first and second used
    // Where each service's events are uploaded (http:// or https://). Empty: its events wait in the outbox, so a
    // development build sends nothing anywhere until someone sets an address.
    // The collection API's base address; the service's sandbox is "https://sandbox-api.gameanalytics.com".
    std::string GameAnalyticsBaseAddress;
    // The sandbox pair the service publishes for testing; a release build sets its own.
    std::string GameAnalyticsGameKey = "5c6bcb5402204249437fb5a7a80a4959";
    std::string GameAnalyticsSecretKey = "16813a12f718bc5c620f56944e1abc3ea13ccbac";
    // The other four take our plain batch form at one URL each.
    std::string FacebookAddress;
    std::string AppMetricaAddress;
    std::string AppsFlyerAddress;
    std::string FirebaseAddress;
    // The outbox's bounds; over either the oldest events go first.
    int OutboxMaxRows = 10000;
    int OutboxMaxBytes = 8 << 20;
    void Reflect(engine::Reflector& r);
  };

  // The mediation network in use, its key and ad units (the Android values on Android, the iOS ones elsewhere), and
  // the ad kit's source of ads.
  struct AdsMediationEditor {
    eMediationNetworks MediationNetworks = eMediationNetworks::MAX;
    std::string MAXSDKKey;
    std::string MAXBannerAdUnitIdAndroid = "[Please Set]";
    std::string MAXBannerAdUnitIdIOS = "[Please Set]";
    std::string MAXInterstitialAdUnitIdAndroid = "[Please Set]";
    std::string MAXInterstitialAdUnitIdIOS = "[Please Set]";
    std::string MAXRewardVideoAdUnitIdAndroid = "[Please Set]";
    std::string MAXRewardVideoAdUnitIdIOS = "[Please Set]";
    std::string IronSourceAndroidID = "None";
    std::string IronSourceAppleID = "None";
    // The VAST ad tag the kit asks for each load (http:// or https://). Empty: the kit's house inventory, made of
    // the promoted games below and the banner image, fills HouseFillRate of the loads after HouseLoadLatencySeconds.
    std::string AdTagAddress;
    std::vector<std::string> HouseAdConfigs;  // AdConfiguration assets: each one's clip and store page
    std::string HouseBannerImage;             // a PNG inside the assets folder; empty: no house banner
    float HouseFillRate = 1.0f;
    float HouseLoadLatencySeconds = 0.5f;
    float HouseAdSeconds = 6.0f;          // a house ad's length (its clip loops or holds to it)
    float HouseSkipOffsetSeconds = 5.0f;  // when a house interstitial may be closed
    void Reflect(engine::Reflector& r);
  };

  struct RateUsEditor {
    std::vector<int> RateUsLevels{6, 15, 25};  // the levels on which the popup is offered
    ePopupMode RateUsPopupMode = ePopupMode::LevelComplete;
    // The remote switch "IsRateUsEnabled"; on (its default) while no remote settings are registered. Writing also
    // makes the value the remote default.
    bool IsRateUsEnabled() const;
    void SetIsRateUsEnabled(bool i_Value);
    void Reflect(engine::Reflector& r) {
      r.Field("RateUsLevels", RateUsLevels);
      r.Field("RateUsPopupMode", RateUsPopupMode);
    }
  };

  GeneralEditor General;
  RemoteSettingsEditor RemoteSettings;
  AnalyticsEditor Analytics;
  RateUsEditor RateUs;
  AdsMediationEditor AdsMediation;

  // The asset, or constructor defaults when none ships.
  static const GameSettings& Current();

  void Reflect(engine::Reflector& r) override;
};

}  // namespace TovrinSDKSlim

namespace engine {
template <>
struct EnumNames<TovrinSDKSlim::eMediationNetworks> {
  static constexpr const char* const k_Names[] = {"None", "ironSource", "MAX", "ZERBANET"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 4;
};
template <>
struct EnumNames<TovrinSDKSlim::ePopupMode> {
  // Values start at 1; 0 names nothing.
  static constexpr const char* const k_Names[] = {"", "LevelLoad", "LevelComplete"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 3;
};
}  // namespace engine
