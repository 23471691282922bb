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
  r.Field("CollectorAddress", CollectorAddress);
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
