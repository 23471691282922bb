/*
 * Connects the settings asset to its structs and checks values as they are read. Each section
 * lists its own fields, and GameSettings::Reflect joins the sections under their top-level keys.
 * Service addresses must be empty or start with an http or https scheme, and numeric bounds go to
 * the reflector as limits. Current supplies the settings, while the rate-us switch is kept in the
 * remote settings instead.
 */
#include "core/game_settings.h"

#include "core/managers_base.h"
#include "platform/engine/type_registry.h"
#include "remote/remote_settings_manager.h"

namespace TovrinSDKSlim {

// The strings are the keys used in the asset. A member can be renamed freely, but changing its
// string leaves values stored under the old key unread.
void GameSettings::GeneralEditor::Reflect(engine::Reflector& r) {
  r.Field("ProductName", ProductName);
  r.Field("Version", Version);
  r.Field("GooglePlayId", GooglePlayId);
  r.Field("AppStoreId", AppStoreId);
  r.Field("AppsFlyerId", AppsFlyerId);
  r.Field("AdjustId", AdjustId);
  r.Field("AppMetricaId", AppMetricaId);
}

void GameSettings::AnalyticsEditor::Reflect(engine::Reflector& r) {
  r.Field("GameAnalyticsCustomDimensions01", GameAnalyticsCustomDimensions01);
  r.Field("GameAnalyticsCustomDimensions02", GameAnalyticsCustomDimensions02);
  r.Field("GameAnalyticsCustomDimensions03", GameAnalyticsCustomDimensions03);
  r.Field("FacebookAppIds", FacebookAppIds);
  auto address = [&r](const char* i_Name, std::string& i_Address) {
    r.Field(i_Name, i_Address);
    if (r.IsReading() && !i_Address.empty() && !i_Address.starts_with("http://") && !i_Address.starts_with("https://"))
      r.Fail(i_Name, "expected an http:// or https:// address, or empty, not \"" + i_Address + "\"");
  };
  address("GameAnalyticsBaseAddress", GameAnalyticsBaseAddress);
  r.Field("GameAnalyticsGameKey", GameAnalyticsGameKey);
  r.Field("GameAnalyticsSecretKey", GameAnalyticsSecretKey);
  address("FacebookAddress", FacebookAddress);
  address("AppMetricaAddress", AppMetricaAddress);
  address("AppsFlyerAddress", AppsFlyerAddress);
  address("FirebaseAddress", FirebaseAddress);
  r.Field("OutboxMaxRows", OutboxMaxRows, engine::Limit{1, 10'000'000});
  // The upper bound, 1 << 30, is 1,073,741,824 bytes and still fits an int. The default of 8 << 20
  // is 8,388,608, well inside the range.
  r.Field("OutboxMaxBytes", OutboxMaxBytes, engine::Limit{4096, 1 << 30});
}

void GameSettings::AdsMediationEditor::Reflect(engine::Reflector& r) {
  r.Field("MediationNetworks", MediationNetworks);
  r.Field("MAXSDKKey", MAXSDKKey);
  r.Field("MAXBannerAdUnitIdAndroid", MAXBannerAdUnitIdAndroid);
  r.Field("MAXBannerAdUnitIdIOS", MAXBannerAdUnitIdIOS);
  r.Field("MAXInterstitialAdUnitIdAndroid", MAXInterstitialAdUnitIdAndroid);
  r.Field("MAXInterstitialAdUnitIdIOS", MAXInterstitialAdUnitIdIOS);
  r.Field("MAXRewardVideoAdUnitIdAndroid", MAXRewardVideoAdUnitIdAndroid);
  r.Field("MAXRewardVideoAdUnitIdIOS", MAXRewardVideoAdUnitIdIOS);
  r.Field("IronSourceAndroidID", IronSourceAndroidID);
  r.Field("IronSourceAppleID", IronSourceAppleID);
  r.Field("AdTagAddress", AdTagAddress);
  // The same rule as for the analytics addresses, written out because that lambda is local to the
  // other Reflect.
  if (r.IsReading() && !AdTagAddress.empty() && !AdTagAddress.starts_with("http://") &&
      !AdTagAddress.starts_with("https://"))
    r.Fail("AdTagAddress", "expected an http:// or https:// address, or empty, not \"" + AdTagAddress + "\"");
  r.Field("HouseAdConfigs", HouseAdConfigs);
  r.Field("HouseBannerImage", HouseBannerImage);
  // A share of loads, so 0 fills none and 1 fills all of them.
  r.Field("HouseFillRate", HouseFillRate, engine::Limit{0, 1});
  r.Field("HouseLoadLatencySeconds", HouseLoadLatencySeconds, engine::Limit{0, 60});
  // The lower bound of half a second rules out a house ad of no length.
  r.Field("HouseAdSeconds", HouseAdSeconds, engine::Limit{0.5, 120});
  r.Field("HouseSkipOffsetSeconds", HouseSkipOffsetSeconds, engine::Limit{-1, 120});
}

bool GameSettings::RateUsEditor::IsRateUsEnabled() const {
  auto& remote = ManagersBase::Current()->RemoteSettings;
  return remote ? remote->FirebaseRemoteConfig.IsRateUsEnabled.Value() : true;
}

void GameSettings::RateUsEditor::SetIsRateUsEnabled(bool i_Value) {
  // Without registered remote settings the write is dropped: after SetIsRateUsEnabled(false),
  // IsRateUsEnabled still answers true.
  if (auto& remote = ManagersBase::Current()->RemoteSettings)
    remote->FirebaseRemoteConfig.IsRateUsEnabled.SetToDefaultValue(i_Value, true);
}

const GameSettings& GameSettings::Current() {
  // The asset is looked up on every call, so a caller that keeps the returned reference to the
  // defaults will not see an asset that becomes available later.
  if (const GameSettings* settings = Instance()) return *settings;
  static const GameSettings s_Defaults;
  return s_Defaults;
}

void GameSettings::Reflect(engine::Reflector& r) {
  r.Field("General", General);
  r.Field("RemoteSettings", RemoteSettings);
  r.Field("Analytics", Analytics);
  r.Field("RateUs", RateUs);
  r.Field("AdsMediation", AdsMediation);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_ASSET(TovrinSDKSlim::GameSettings);
