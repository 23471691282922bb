#pragma once
// Analytics: what happens in the game, reported to the measurement services in each one's catalogue form. The game
// manager calls the level hooks, the rate-us popup and the store links report through it, and it hears the ads'
// outcomes on the global callback holders. Every service's client lives in the measurement suite of the runtime;
// events for a service that is not in use or not started yet are dropped, never queued.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analytics/analytics_services.h"
#include "analytics/kv.h"
#include "core/singleton.h"
#include "platform/engine/event.h"
#include "platform/engine/routine.h"
#include "platform/services/measurement.h"

namespace QB::Game::Managers {
class AnalyticsManager;
}

namespace TovrinSDKSlim {

class IAdNetworkError;
class StorageManagerBase;

class AnalyticsManagerBase : public Singleton<QB::Game::Managers::AnalyticsManager>,
                             public engine::services::IAppsFlyerConversionData {
 public:
  bool SendGameLaunchEvent = true;
  bool SendGameLaunchEventAppsFlyer = false;  // also "app_launch" to the attribution service; set in the scene
  bool SendAdsEventsAppsFlyer = false;        // also the ad events to the attribution service; set in the scene
  eAnalyticsServices AnalyticsServices = eAnalyticsServices::ALL;
  // Raised when the services' suite reports ready: the launch event and the remote values' fetch wait for it.
  inline static engine::Event<> OnFirebaseInitializedEvent;
  // The stored level counts from 0: the reported level is one more.
  bool IsCurrentLevelZeroBased = true;

  bool IsGoogleAnalyticsEnabled() const { return HasFlag(AnalyticsServices, eAnalyticsServices::GoogleAnalytics); }
  bool IsFirebaseAnalyticsEnabled() const { return HasFlag(AnalyticsServices, eAnalyticsServices::Firebase); }
  bool IsGameAnalyticsEnabled() const { return HasFlag(AnalyticsServices, eAnalyticsServices::GameAnalytics); }
  bool IsFacebookAnalyticsEnabled() const { return HasFlag(AnalyticsServices, eAnalyticsServices::Facebook); }
  // Whether the game settings name these services; nothing here consults them.
  bool IsAppsFlyerEnabled() const;
  bool IsAdjustEnabled() const;
  bool IsAppMetricaEnabled() const;

  // Null in a scene without storage; the counters then read 0.
  StorageManagerBase* StorageData() const;
  int CurrentLevel() const;  // the reported level: stored, plus 1 when zero-based
  int HighScoreLevel() const;
  // The reported level with at least two digits: "05", "12", "124".
  std::string LevelLabel() const;
  // The first, or the first and second joined by " ", of the social network's application ids.
  std::string GetFacebookAppIds() const;

  virtual void InitAppsFlyer();
  virtual void InitAnalyticServices();
  // The remote values' announcement: the config version as a user property, a custom dimension and an event.
  virtual void OnFirebaseRemotConfigUpdated(bool i_IsUpdated);
  virtual void OnGameAnalyticsInitialized() {}
  virtual void OnFacebookAnalyticsInitialized() {}

  // Level hooks (the game manager). Loading offers the rate-us popup and sends nothing.
  virtual void LevelLoaded();
  virtual void LevelStarted();
  virtual void LevelCompleted();
  virtual void LevelFailed();  // failed with no continue
  virtual void LevelContinued();

  // The rate-us popup's answer: "Yes" with the stars, or "Later" or "No".
  virtual void LogRateUsEvent(const std::string& i_RateUsResult, int i_NumberOfStars);
  virtual void LogRateUsEvent(const std::string& i_RateUsResult);
  virtual void LogOpenUrlEvent();
  // The common event, to the social network (category with {action: label}, or {category: action} when the label is
  // "None", then the parameters whose keys are new) and to the design analytics (category:action:label).
  virtual void LogEvent(const std::string& i_EventCategory, const std::string& i_EventAction,
                        const std::string& i_EventLabel, int64_t i_Value, const std::vector<kv>& i_FirebaseEventTypes);
  virtual void LogGameAnalyticsEvent(const std::string& i_EventCategory, const std::string& i_EventAction,
                                     const std::string& i_EventLabel, float i_Value,
                                     const std::vector<kv>& i_FirebaseEventTypes);
  virtual void LogGAException(const std::string& i_FuctionName, const std::string& i_ExMessage,
                              const std::string& i_StackTrace);
  // Always sent, whatever AnalyticsServices says; "level" comes first.
  virtual void LogAppMetricaEvent(const std::string& i_EventName,
                                  const engine::services::MeasurementParams& i_KeyPairs);

  void LogLevelProgress(const std::vector<kv>& i_Params);
  void LogOpenFromNotification(const std::string& i_Name);
  void LogScreen(const std::string&) {}
  void LogEventCritical(const std::string&, const std::string&, int64_t) {}
  void InitFirebase() {}
  // Once per key in a launch, with the user id.
  void SetProperty(const std::string& i_Key, const std::string& i_Value);
  void LogAppsFlyerEvent(const std::string& i_EventName, const engine::services::MeasurementStrings& i_EventValue);
  void FacebookInit(std::function<void()> i_OnInitialized);
  void InitAppMetricaParamsDic() { m_AppMetricaParams.clear(); }
  // The application went to the background (true) or came back.
  void OnApplicationPause(bool i_Pause) override;

  // The attribution service's findings: read and kept nowhere.
  void onConversionDataSuccess(const std::string& conversionData) override;
  void onConversionDataFail(const std::string& error) override {}
  void onAppOpenAttribution(const std::string& attributionData) override;
  void onAppOpenAttributionFailure(const std::string& error) override {}

  // The launch details as the launch event sends them.
  std::string GameLaunchDetails() const;
  std::string SessionDetails() const;
  // The last AppMetrica parameters as text, for the debug log.
  const std::string& AppMetricaTupleLogs() const { return m_AppMetricaTupleLogs; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnAwakeEvent() override;
  void Start() override;
  void OnDestroy() override;

  virtual void LogAppLaunchEvent();
  virtual void LogBannerShownSuccess(const std::string& i_PlacementName);
  virtual void LogBannerShownFailed(const std::string& i_PlacementName, const IAdNetworkError& i_AdNetworkError);
  virtual void LogInterstitialShownSuccess(const std::string& i_PlacementName);
  virtual void LogInterstitialShownFailed(const std::string& i_PlacementName, const IAdNetworkError& i_AdNetworkError);
  virtual void LogRewardVideoShownSuccess(const std::string& i_PlacementName);
  virtual void LogRewardVideoShownFailed(const std::string& i_PlacementName, const IAdNetworkError& i_AdNetworkError);

  void OnAppLaunch();
  // The launch event, 2 seconds of game time from now.
  void logAppLaunchEventDelayed();

  bool m_IsGameAnalyticsInitialized = false;
  bool m_IsFirebaseInitialized = false;  // nothing sets it: the suite's readiness arrives as OnFirebaseInitializedEvent
  bool m_IsFacebookAnalyticsInitialized = false;
  bool m_IsAppsFlyerInitialized = false;
  // The event being built for AppMetrica and for the social network, and the user properties sent this launch.
  engine::services::MeasurementParams m_AppMetricaParams;
  engine::services::MeasurementParams m_AnalyticsDictionary;
  engine::services::MeasurementStrings m_FbPropertyDictionary;
  std::string m_AppMetricaTupleLogs;

 private:
  // The suite's start-up finished.
  void OnFirebaseInitialized();
  engine::Routine launchEventRoutine();
  std::vector<kv> levelParams() const;

  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim
