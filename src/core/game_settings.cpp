#include "core/game_settings.h"

#include "core/managers_base.h"
#include "platform/engine/type_registry.h"
#include "remote/remote_settings_manager.h"

namespace TovrinSDKSlim {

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
  r.Field("OutboxMaxBytes", OutboxMaxBytes, engine::Limit{4096, 1 << 30});
}

bool GameSettings::RateUsEditor::IsRateUsEnabled() const {
  auto& remote = ManagersBase::Current()->RemoteSettings;
  return remote ? remote->FirebaseRemoteConfig.IsRateUsEnabled.Value() : true;
}

void GameSettings::RateUsEditor::SetIsRateUsEnabled(bool i_Value) {
  if (auto& remote = ManagersBase::Current()->RemoteSettings)
    remote->FirebaseRemoteConfig.IsRateUsEnabled.SetToDefaultValue(i_Value, true);
}

const GameSettings& GameSettings::Current() {
  if (const GameSettings* settings = Instance()) return *settings;
  static const GameSettings s_Defaults;
  return s_Defaults;
}

void GameSettings::Reflect(engine::Reflector& r) {
  r.Field("General", General);
  r.Field("RemoteSettings", RemoteSettings);
  r.Field("Analytics", Analytics);
  r.Field("RateUs", RateUs);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_ASSET(TovrinSDKSlim::GameSettings);
