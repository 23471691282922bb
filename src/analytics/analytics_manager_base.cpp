/*
 * Reports launches, level results, ad outcomes and other game moments to several measurement
 * services. The services are started during awake, while Start subscribes to the global ad events,
 * starts AppsFlyer and sees to the launch report. LogEvent is the common path to Facebook and
 * GameAnalytics; AppsFlyer and AppMetrica have helpers of their own, which the hooks call beside
 * it. Level and attempt figures are read from the storage manager at the moment of each report, so
 * a hook must run while storage still describes the level it is about.
 */
#include "analytics/analytics_manager_base.h"

#include <cstdio>

#include "ads/ads_manager_base.h"
#include "core/game_manager_base.h"
#include "core/game_settings.h"
#include "core/managers_base.h"
#include "core/storage_manager_base.h"
#include "platform/engine/runtime.h"
#include "remote/remote_settings_manager.h"
#include "ui/interaction_manager.h"
#include "ui/rate_us_popup.h"

namespace TovrinSDKSlim {

namespace detail {
// The index into this table is the enum's numeric value, so all 61 slots from 0 to 60 need a text,
// and values without a name show their number. The named values are bits that combine: 4 + 8 + 16
// + 32 = 60, which is "ALL", while 4 + 8 reads as "12". The arrays are static, so the returned
// pointers stay valid.
const char* const* AnalyticsServicesNames() {
  static const auto* const s_Names = [] {
    static std::string texts[61];
    static const char* names[61];
    for (int i = 0; i < 61; ++i) texts[i] = std::to_string(i);
    texts[4] = "GoogleAnalytics";
    texts[8] = "Firebase";
    texts[16] = "GameAnalytics";
    texts[32] = "Facebook";
    texts[60] = "ALL";
    // The pointers are taken in a second pass, once the texts are final, since assigning to a
    // string may move its characters.
    for (int i = 0; i < 61; ++i) names[i] = texts[i].c_str();
    return names;
  }();
  return s_Names;
}
}  // namespace detail

namespace {

using engine::services::Measurement;
using engine::services::MeasurementParams;
using engine::services::MeasurementStrings;
using engine::services::MeasurementValue;
using Progression = engine::services::GameAnalyticsClient::ProgressionStatus;

// The attribution service's name in its ad events, whichever mediation network serves the ads.
constexpr const char* k_AdNetwork = "ironSource";

Measurement& suite() {
  return Measurement::Current();
}

// Managers the scene does not have read as absent; none is created as a side effect.
RemoteSettingsManager* remoteSettings() {
  if (ManagersBase* managers = ManagersBase::CurrentIfAny())
    if (RemoteSettingsManager* remote = managers->RemoteSettings.Get()) return remote;
  // Reached when there is no managers object and also when its reference is empty. The result may
  // still be null.
  return RemoteSettingsManager::Existing();
}

// Unlike the remote settings, the game manager is looked up through the managers object alone,
// with no fallback to a singleton.
GameManagerV1::GameManagerBase* gameManager() {
  ManagersBase* managers = ManagersBase::CurrentIfAny();
  return managers ? managers->GameManager.Get() : nullptr;
}

std::string configVersion() {
  RemoteSettingsManager* remote = remoteSettings();
  return remote ? remote->FirebaseRemoteConfig.ConfigVersion.Value() : std::string();
}

// Each link from the managers to the popup may be missing, and then no offer is made. The popup
// decides for itself whether this level and mode call for one.
void offerRateUs(int i_Level, ePopupMode i_Mode) {
  ManagersBase* managers = ManagersBase::CurrentIfAny();
  InteractionManager* interaction = managers ? managers->InteractionManager.Get() : nullptr;
  if (!interaction) return;
  if (RateUsPopUp* popup = interaction->RateUsPopup.Get()) popup->TryShowRateUsOnSpecificLevel(i_Level, i_Mode);
}

// Text form of a value for the readable log. Doubles keep six significant digits: 0.5 gives "0.5"
// and 1234567.0 gives "1.23457e+06".
std::string text(const MeasurementValue& i_Value) {
  if (const auto* s = std::get_if<std::string>(&i_Value)) return *s;
  if (const auto* l = std::get_if<int64_t>(&i_Value)) return std::to_string(*l);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", std::get<double>(i_Value));
  return buffer;
}

// A linear search, as the parameters are a sequence of pairs that would accept the same key twice.
bool hasKey(const MeasurementParams& i_Params, const std::string& i_Key) {
  for (const auto& [key, value] : i_Params)
    if (key == i_Key) return true;
  return false;
}

}  // namespace

// --- derived values ---

bool AnalyticsManagerBase::IsAppsFlyerEnabled() const {
  // For this service and the two below, being enabled means that the settings hold an id for it.
  return !GameSettings::Current().General.AppsFlyerId.empty();
}
bool AnalyticsManagerBase::IsAdjustEnabled() const {
  return !GameSettings::Current().General.AdjustId.empty();
}
bool AnalyticsManagerBase::IsAppMetricaEnabled() const {
  return !GameSettings::Current().General.AppMetricaId.empty();
}

// Prefers the storage the scene's managers refer to, then an existing singleton. The result can be
// null, and callers here report zeros in that case.
StorageManagerBase* AnalyticsManagerBase::StorageData() const {
  if (ManagersBase* managers = ManagersBase::CurrentIfAny())
    if (StorageManagerBase* storage = managers->Storage.Get()) return storage;
  return StorageManagerBase::ExistingAs<StorageManagerBase>();
}

// With IsCurrentLevelZeroBased set, a stored level 0 is reported as 1 and a stored 6 as 7. The
// offset is added even when there is no storage, so the report then says 1.
int AnalyticsManagerBase::CurrentLevel() const {
  const StorageManagerBase* storage = StorageData();
  return (storage ? storage->CurrentLevel() : 0) + (IsCurrentLevelZeroBased ? 1 : 0);
}

int AnalyticsManagerBase::HighScoreLevel() const {
  const StorageManagerBase* storage = StorageData();
  return (storage ? storage->HighScoreLevel() : 0) + (IsCurrentLevelZeroBased ? 1 : 0);
}

// Pads to at least two digits: level 7 becomes "07" and level 123 stays "123". The same label goes
// into the events and the GameAnalytics progression, so changing the format would split a level's
// history.
std::string AnalyticsManagerBase::LevelLabel() const {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", CurrentLevel());
  return buffer;
}

// At most two ids are reported, separated by a space; further ones in the settings are left out.
std::string AnalyticsManagerBase::GetFacebookAppIds() const {
  const std::vector<std::string>& ids = GameSettings::Current().Analytics.FacebookAppIds;
  if (ids.size() == 1) return ids[0];
  if (ids.size() >= 2) return ids[0] + " " + ids[1];
  return {};
}

// One line of text for the launch event. Both id positions are written even when the settings hold
// fewer ids, so the later fields keep their order.
std::string AnalyticsManagerBase::GameLaunchDetails() const {
  const StorageManagerBase* storage = StorageData();
  const std::vector<std::string>& ids = GameSettings::Current().Analytics.FacebookAppIds;
  return "GameLaunch: " + std::to_string(storage ? storage->GameLaunchCount() : 0) +
         " HighScoreLevel: " + std::to_string(HighScoreLevel()) +
         " TotalAttempts: " + std::to_string(storage ? storage->TotalAttempts() : 0) +
         " TotalVideosWatched: " + std::to_string(storage ? storage->TotalVideosWatched() : 0) +
         " FbIds: " + (ids.size() > 0 ? ids[0] : "") + " " + (ids.size() > 1 ? ids[1] : "") +
         " Name: " + GameSettings::Current().General.ProductName + " Config: " + configVersion();
}

// The attempts and the level come from storage at the time of the call; nothing is cached here.
std::string AnalyticsManagerBase::SessionDetails() const {
  const StorageManagerBase* storage = StorageData();
  return "CurrentLevel: " + std::to_string(CurrentLevel()) +
         " SessionAttempts: " + std::to_string(storage ? storage->GameOverSessionAttempts() : 0) +
         " TotalAttempts: " + std::to_string(storage ? storage->TotalAttempts() : 0);
}

// --- start-up ---

void AnalyticsManagerBase::OnAwakeEvent() {
  // The singleton's own set-up comes first. The services follow in the same step, so their start
  // is under way before Start sends anything.
  Singleton::OnAwakeEvent();
  InitAnalyticServices();
}

// Starts each enabled service behind a check of its own, so that a second call does not start
// Facebook or GameAnalytics again. Facebook and Firebase answer later through callbacks, whereas
// GameAnalytics counts as ready as soon as its block has run.
void AnalyticsManagerBase::InitAnalyticServices() {
  Measurement& services = suite();
  if (IsFacebookAnalyticsEnabled() && !services.Facebook().IsInitialized())
    FacebookInit([this] { OnFacebookAnalyticsInitialized(); });
  if (IsGameAnalyticsEnabled() && !m_IsGameAnalyticsInitialized) {
    m_IsGameAnalyticsInitialized = true;
    const GameSettings::AnalyticsEditor& analytics = GameSettings::Current().Analytics;
    engine::services::GameAnalyticsClient& ga = services.GameAnalytics();
    // The lists of allowed custom dimensions have to be in place before Initialize, since
    // GameAnalytics takes its configuration ahead of its start.
    ga.ConfigureAvailableCustomDimensions01(analytics.GameAnalyticsCustomDimensions01);
    ga.ConfigureAvailableCustomDimensions02(analytics.GameAnalyticsCustomDimensions02);
    ga.ConfigureAvailableCustomDimensions03(analytics.GameAnalyticsCustomDimensions03);
    ga.Initialize();
    // The starting limit for error events, which LogGAException raises as it reports.
    ga.SetMaxErrorCount(100);
    OnGameAnalyticsInitialized();
  }
  if (IsFirebaseAnalyticsEnabled() && !m_IsFirebaseInitialized) {
    // Both subscriptions come before the dependency check, so its answer cannot arrive unheard.
    // The first one makes the launch report wait for Firebase.
    m_Subscriptions.Add(OnFirebaseInitializedEvent, this, &AnalyticsManagerBase::logAppLaunchEventDelayed);
    m_Subscriptions.Add(RemoteSettingsManager::OnFirebaseRemotConfigUpdated, this,
                        &AnalyticsManagerBase::OnFirebaseRemotConfigUpdated);
    // The suite answers on the frame after it opened; a manager gone by then hears nothing.
    engine::Ref<AnalyticsManagerBase> self(this);
    services.Firebase().CheckAndFixDependencies([self] {
      if (AnalyticsManagerBase* manager = self.Get()) manager->OnFirebaseInitialized();
    });
  }
}

// Starts the Facebook client, or merely activates the app when the client is already running; in
// that case i_OnInitialized is not called.
void AnalyticsManagerBase::FacebookInit(std::function<void()> i_OnInitialized) {
  engine::services::FacebookClient& facebook = suite().Facebook();
  if (facebook.IsInitialized()) {
    facebook.ActivateApp();
    return;
  }
  // The callback holds a reference to look the manager up by, not a bare pointer, because the
  // client may answer after the manager is gone.
  engine::Ref<AnalyticsManagerBase> self(this);
  facebook.Init([self, done = std::move(i_OnInitialized)] {
    AnalyticsManagerBase* manager = self.Get();
    if (!manager) return;
    // From here on LogEvent and SetProperty send to Facebook. What they were given earlier was
    // skipped, not queued.
    manager->m_IsFacebookAnalyticsInitialized = true;
    suite().Facebook().ActivateApp();
    if (done) done();
  });
}

// Raising the event starts the delayed launch report that InitAnalyticServices subscribed.
void AnalyticsManagerBase::OnFirebaseInitialized() {
  OnFirebaseInitializedEvent.Raise();
}

// The ad events belong to AdsManagerBase as a class, so subscribing needs no ads manager in the
// scene. The launch work comes last, when the listeners are in place.
void AnalyticsManagerBase::Start() {
  Singleton::Start();
  m_Subscriptions.Add(AdsManagerBase::BannerEventsGlobal.ShownEvent, this,
                      &AnalyticsManagerBase::LogBannerShownSuccess);
  m_Subscriptions.Add(AdsManagerBase::BannerEventsGlobal.FailedEvent, this,
                      &AnalyticsManagerBase::LogBannerShownFailed);
  m_Subscriptions.Add(AdsManagerBase::InterstitialEventsGlobal.ShownEvent, this,
                      &AnalyticsManagerBase::LogInterstitialShownSuccess);
  m_Subscriptions.Add(AdsManagerBase::InterstitialEventsGlobal.ShownFailEvent, this,
                      &AnalyticsManagerBase::LogInterstitialShownFailed);
  // A rewarded video is reported as shown on its success event, that is when the reward is earned,
  // while banners and interstitials are reported on their shown event.
  m_Subscriptions.Add(AdsManagerBase::RewardVideoEventsGlobal.SuccessEvent, this,
                      &AnalyticsManagerBase::LogRewardVideoShownSuccess);
  m_Subscriptions.Add(AdsManagerBase::RewardVideoEventsGlobal.FailEvent, this,
                      &AnalyticsManagerBase::LogRewardVideoShownFailed);
  OnAppLaunch();
}

void AnalyticsManagerBase::OnDestroy() {
  Singleton::OnDestroy();
  // Drops the ad, Firebase and remote settings listeners together. The ad events are shared by the
  // whole program and would otherwise go on calling a destroyed object.
  m_Subscriptions.Clear();
  // The suite outlives the scene: no conversion callback may reach this manager once it is gone.
  suite().AppsFlyer().RemoveListener(this);
}

// The launch report is started from one of two places: here at once when Firebase is off, or by
// the Firebase event when it is on. Doing both would report one launch twice.
void AnalyticsManagerBase::OnAppLaunch() {
  InitAppsFlyer();
  if (!IsFirebaseAnalyticsEnabled()) logAppLaunchEventDelayed();
}

// Passing this to InitSDK makes the manager the listener for conversion data, which OnDestroy has
// to undo. The flag set at the end is what lets LogAppsFlyerEvent send.
void AnalyticsManagerBase::InitAppsFlyer() {
  engine::services::AppsFlyerClient& appsFlyer = suite().AppsFlyer();
  appsFlyer.SetIsDebug(false);
  appsFlyer.InitSDK(GameSettings::Current().General.AppsFlyerId, this);
  appsFlyer.StartSDK();
  m_IsAppsFlyerInitialized = true;
}

void AnalyticsManagerBase::logAppLaunchEventDelayed() {
  StartCoroutine(launchEventRoutine());
}

// Waits two seconds before reporting. The figures are read after the wait, so they include
// whatever storage has loaded or changed by then.
engine::Routine AnalyticsManagerBase::launchEventRoutine() {
  co_await engine::WaitForSeconds(2);
  LogAppLaunchEvent();
}

// The whole details line travels as the action with the label "None", which makes it a single
// Facebook parameter. LogEvent recognises the category and sends GameAnalytics a shorter form.
void AnalyticsManagerBase::LogAppLaunchEvent() {
  const StorageManagerBase* storage = StorageData();
  const int launches = storage ? storage->GameLaunchCount() : 0;
  if (SendGameLaunchEvent) {
    LogEvent("LogAppLaunchEvent", GameLaunchDetails(), "None", 0,
             {kv("GameLaunchCount", launches), kv("HighScoreLevel", storage ? storage->HighScoreLevel() : 0),
              kv("TotalAttempts", storage ? storage->TotalAttempts() : 0),
              kv("TotalVideosWatched", storage ? storage->TotalVideosWatched() : 0),
              kv("FacebookAppIds", GetFacebookAppIds())});
    // Nested on purpose inside the general switch: AppsFlyer hears of the launch when both
    // switches are on.
    if (SendGameLaunchEventAppsFlyer) LogAppsFlyerEvent("app_launch", {{"GameLaunchCount", std::to_string(launches)}});
  }
  // Outside the switch, so the install id is set as a property even when launch events are turned
  // off.
  SetProperty("UDID", suite().InstallId());
}

// --- the services ---

void AnalyticsManagerBase::LogEvent(const std::string& i_EventCategory, const std::string& i_EventAction,
                                    const std::string& i_EventLabel, int64_t i_Value,
                                    const std::vector<kv>& i_FirebaseEventTypes) {
  // In the editor nothing goes out by this path. Calls that hooks make straight to a service or to
  // the AppsFlyer and AppMetrica helpers do not pass this check.
  if (engine::Application::isEditor()) return;
  if (IsFacebookAnalyticsEnabled() && m_IsFacebookAnalyticsInitialized) {
    // The first parameter depends on the label. For LevelStarted, LevelId and "07" it is LevelId =
    // "07"; for RateUs with the label "None" it is RateUs = the result, so the action is not lost.
    m_AnalyticsDictionary.clear();
    if (i_EventLabel == "None")
      m_AnalyticsDictionary.emplace_back(i_EventCategory, i_EventAction);
    else
      m_AnalyticsDictionary.emplace_back(i_EventAction, i_EventLabel);
    for (const kv& p : i_FirebaseEventTypes) {
      // The first use of a key wins: an entry that repeats the leading parameter or an earlier
      // entry is skipped.
      if (hasKey(m_AnalyticsDictionary, p.key)) continue;
      if (p.IsString)
        m_AnalyticsDictionary.emplace_back(p.key, p.valueString);
      else if (p.IsLong)
        m_AnalyticsDictionary.emplace_back(p.key, p.valueLong);
      else if (p.IsDouble)
        m_AnalyticsDictionary.emplace_back(p.key, p.valueDouble);
    }
    suite().Facebook().LogAppEvent(i_EventCategory, m_AnalyticsDictionary);
  }
  if (IsGameAnalyticsEnabled() && m_IsGameAnalyticsInitialized) {
    // The launch details are too varied to serve as an event id, so GameAnalytics gets the launch
    // count instead. The 12th launch becomes "LogAppLaunchEvent:GameLaunchCount:12", with the
    // total attempts as its value.
    if (i_EventCategory == "LogAppLaunchEvent") {
      const StorageManagerBase* storage = StorageData();
      LogGameAnalyticsEvent("LogAppLaunchEvent", "GameLaunchCount",
                            std::to_string(storage ? storage->GameLaunchCount() : 0),
                            float(storage ? storage->TotalAttempts() : 0), {});
    } else {
      LogGameAnalyticsEvent(i_EventCategory, i_EventAction, i_EventLabel, float(i_Value), i_FirebaseEventTypes);
    }
  }
}

// Joins the parts with colons into a design event id, such as "LevelStarted:LevelId:07". An empty
// action drops the label as well, so the id never has a gap in the middle. The label "None" is
// ordinary text here and does appear in the id.
void AnalyticsManagerBase::LogGameAnalyticsEvent(const std::string& i_EventCategory, const std::string& i_EventAction,
                                                 const std::string& i_EventLabel, float i_Value,
                                                 const std::vector<kv>&) {
  if (!IsGameAnalyticsEnabled() || !suite().GameAnalytics().IsInitialized()) return;
  std::string id = i_EventCategory;
  if (!i_EventAction.empty()) {
    id += ":" + i_EventAction;
    if (!i_EventLabel.empty()) id += ":" + i_EventLabel;
  }
  suite().GameAnalytics().NewDesignEvent(id, i_Value);
}

// The reported level is put in front of the caller's pairs in every event. The readable log holds
// just the caller's pairs, for example " (result: win) ". The buffer is sent after each event, so
// an event does not wait for later ones.
void AnalyticsManagerBase::LogAppMetricaEvent(const std::string& i_EventName, const MeasurementParams& i_KeyPairs) {
  m_AppMetricaTupleLogs.clear();
  m_AppMetricaParams.clear();
  m_AppMetricaParams.emplace_back("level", int64_t(CurrentLevel()));
  for (const auto& [key, value] : i_KeyPairs) {
    m_AppMetricaParams.emplace_back(key, value);
    m_AppMetricaTupleLogs += " (" + key + ": " + text(value) + ") ";
  }
  engine::services::AppMetricaClient& appMetrica = suite().AppMetrica();
  appMetrica.ReportEvent(i_EventName, m_AppMetricaParams);
  appMetrica.SendEventsBuffer();
}

// Events that come before InitAppsFlyer has run are dropped, not kept for later.
void AnalyticsManagerBase::LogAppsFlyerEvent(const std::string& i_EventName, const MeasurementStrings& i_EventValue) {
  if (m_IsAppsFlyerInitialized) suite().AppsFlyer().SendEvent(i_EventName, i_EventValue);
}

// The first value given for a key stays for the life of this manager; later calls with that key
// change nothing. A call made before Facebook is ready returns without storing, so the key can
// still be set afterwards. Each new key sends the whole set again.
void AnalyticsManagerBase::SetProperty(const std::string& i_Key, const std::string& i_Value) {
  if (!IsFacebookAnalyticsEnabled() || !m_IsFacebookAnalyticsInitialized) return;
  for (const auto& [key, value] : m_FbPropertyDictionary)
    if (key == i_Key) return;
  m_FbPropertyDictionary.emplace_back(i_Key, i_Value);
  engine::services::FacebookClient& facebook = suite().Facebook();
  facebook.SetUserID(suite().InstallId());  // never a hardware identifier
  facebook.UpdateUserProperties(m_FbPropertyDictionary);
}

void AnalyticsManagerBase::OnFirebaseRemotConfigUpdated(bool) {
  const std::string version = configVersion();
  SetProperty("ConfigVersion", version);
  if (IsGameAnalyticsEnabled() && m_IsGameAnalyticsInitialized) {
    // Version "3" gives "ConfigVersion_3", used both as the dimension and as an event id.
    // GameAnalytics accepts dimension values from the list configured at start-up, so that list
    // needs an entry of exactly this form.
    const std::string dimension = "ConfigVersion_" + version;
    suite().GameAnalytics().SetCustomDimension01(dimension);
    suite().GameAnalytics().NewDesignEvent(dimension, 0);
  }
  if (IsFacebookAnalyticsEnabled() && m_IsFacebookAnalyticsInitialized) {
    m_AnalyticsDictionary.clear();
    m_AnalyticsDictionary.emplace_back("Version", version);
    suite().Facebook().LogAppEvent("ConfigVersion", m_AnalyticsDictionary);
  }
}

void AnalyticsManagerBase::LogGAException(const std::string& i_FuctionName, const std::string& i_ExMessage,
                                          const std::string& i_StackTrace) {
  if (!IsGameAnalyticsEnabled()) return;
  engine::services::GameAnalyticsClient& ga = suite().GameAnalytics();
  // Raises the limit before reporting, so that earlier errors do not use up the room for this one:
  // from 100 it goes to 105, then 110.
  ga.SetMaxErrorCount(ga.MaxErrorCount() + 5);
  ga.NewErrorEvent(engine::services::GameAnalyticsClient::ErrorSeverity::Critical,
                   i_FuctionName + " Error: " + i_ExMessage + "\n" + i_StackTrace);
}

// --- level hooks ---

std::vector<kv> AnalyticsManagerBase::levelParams() const {
  // The four figures shared by the level hooks, read afresh on each call. The two scores are as
  // stored, while the two levels carry the reporting offset.
  const StorageManagerBase* storage = StorageData();
  return {kv("CurrentScore", storage ? storage->CurrentScore() : 0),
          kv("HighScore", storage ? storage->HighScore() : 0), kv("CurrentLevel", CurrentLevel()),
          kv("HighScoreLevel", HighScoreLevel())};
}

// The rate-us levels are stored levels, as the popup's settings list them, whatever the reported offset.
void AnalyticsManagerBase::LevelLoaded() {
  // Loading a level is not logged; it is just an occasion for the rating popup.
  const StorageManagerBase* storage = StorageData();
  offerRateUs(storage ? storage->CurrentLevel() : 0, ePopupMode::LevelLoad);
}

// Storage must already hold the level being started, since the label and the parameters are read
// from it here. The progression start uses the same label as the later completion or failure,
// which is how GameAnalytics matches them.
void AnalyticsManagerBase::LevelStarted() {
  const StorageManagerBase* storage = StorageData();
  const std::string label = LevelLabel();
  std::vector<kv> params = levelParams();
  params.emplace_back("CurrentLevelAttempts", storage ? storage->CurrentLevelAttempts() : 0);
  LogEvent("LevelStarted", "LevelId", label, 0, params);
  suite().GameAnalytics().NewProgressionEvent(Progression::Start, label);
  LogAppMetricaEvent("level_start", {});
}

// Call this before storage moves on to the next level: if level 7 is finished but storage already
// says 8, the win is reported for "08" and the popup is offered for the wrong level.
void AnalyticsManagerBase::LevelCompleted() {
  const StorageManagerBase* storage = StorageData();
  const std::string label = LevelLabel();
  std::vector<kv> params = levelParams();
  params.emplace_back("CurrentLevelAttempts", storage ? storage->CurrentLevelAttempts() : 0);
  LogEvent("LevelCompleted", "LevelId", label, 0, params);
  suite().GameAnalytics().NewProgressionEvent(Progression::Complete, label);
  LogAppMetricaEvent("level_finish", {{"result", std::string("win")}});
  offerRateUs(storage ? storage->CurrentLevel() : 0, ePopupMode::LevelComplete);
}

// AppMetrica gets the same event name as for a win, and the result parameter tells the two apart.
// The extra attempt counters are added here because they matter for a loss; no rating is offered.
void AnalyticsManagerBase::LevelFailed() {
  const StorageManagerBase* storage = StorageData();
  const std::string label = LevelLabel();
  std::vector<kv> params = levelParams();
  params.emplace_back("GameOverSessionAttempts", storage ? storage->GameOverSessionAttempts() : 0);
  params.emplace_back("TotalAttempts", storage ? storage->TotalAttempts() : 0);
  params.emplace_back("CurrentLevelAttempts", storage ? storage->CurrentLevelAttempts() : 0);
  LogEvent("LevelFailed", "LevelId", label, 0, params);
  suite().GameAnalytics().NewProgressionEvent(Progression::Fail, label);
  LogAppMetricaEvent("level_finish", {{"result", std::string("lose")}});
}

// A continue does not end the attempt, so no progression event is sent.
void AnalyticsManagerBase::LevelContinued() {
  std::vector<kv> params = levelParams();
  RemoteSettingsManager* remote = remoteSettings();
  const auto* maxContinues = remote ? &remote->FirebaseRemoteConfig.MaxContinueAmount : nullptr;
  // The parameter is named by the remote setting's own key, so the two stay in step. Without
  // remote settings a fixed name and 0 take their place.
  params.emplace_back(maxContinues ? maxContinues->Key : "MaxContinueAmount", maxContinues ? maxContinues->Value() : 0);
  const GameManagerV1::GameManagerBase* game = gameManager();
  params.emplace_back("CurrContinueAmount", game ? game->CurrContinueAmount : 0);
  LogEvent("LevelContinued", "LevelId", LevelLabel(), 0, params);
}

// --- other reports ---

void AnalyticsManagerBase::LogRateUsEvent(const std::string& i_RateUsResult, int i_NumberOfStars) {
  // The star count goes to AppMetrica as an integer; the other services receive the textual
  // result.
  LogEvent("RateUs", i_RateUsResult, "None", 0, {});
  LogAppMetricaEvent("rate_us", {{"rate_result", int64_t(i_NumberOfStars)}});
}

// For answers without stars: the same AppMetrica parameter then carries the text itself.
void AnalyticsManagerBase::LogRateUsEvent(const std::string& i_RateUsResult) {
  LogEvent("RateUs", i_RateUsResult, "None", 0, {});
  LogAppMetricaEvent("rate_us", {{"rate_result", i_RateUsResult}});
}

void AnalyticsManagerBase::LogOpenUrlEvent() {
  LogEvent("OpenUrlAppPage", "None", "None", 0, {});
}

// The caller's pairs are sent as they are, without the shared level figures; the level is still
// given by the label.
void AnalyticsManagerBase::LogLevelProgress(const std::vector<kv>& i_Params) {
  LogEvent("LogLevelProgress", "LevelId", LevelLabel(), 0, i_Params);
}

void AnalyticsManagerBase::LogOpenFromNotification(const std::string& i_Name) {
  LogEvent("LogOpenFromNotification", i_Name, "None", 0, {});
}

// Logged both on leaving and on returning. Facebook is activated on the return alone, so that the
// app counts as in use again.
void AnalyticsManagerBase::OnApplicationPause(bool i_Pause) {
  LogEvent("OnApplicationPause", i_Pause ? "True" : "False", "None", 0, {});
  if (!i_Pause && suite().Facebook().IsInitialized()) suite().Facebook().ActivateApp();
}

void AnalyticsManagerBase::onConversionDataSuccess(const std::string& conversionData) {
  engine::services::AppsFlyerClient::CallbackStringToDictionary(conversionData);
}

void AnalyticsManagerBase::onAppOpenAttribution(const std::string& attributionData) {
  engine::services::AppsFlyerClient::CallbackStringToDictionary(attributionData);
}

// --- ads ---

void AnalyticsManagerBase::LogBannerShownSuccess(const std::string& i_PlacementName) {
  // Besides the separate parameters, the outcome is the label, so GameAnalytics gets
  // "ad_show:banner:true".
  LogEvent("ad_show", "banner", "true", 0,
           {kv("Type", "banner"), kv("Placement", i_PlacementName), kv("Success", "true")});
  // AppsFlyer gets two events for one banner: one named after the ad kind and the common "ad_show"
  // that covers all kinds.
  if (SendAdsEventsAppsFlyer) {
    LogAppsFlyerEvent("ad_banner", {{"Network", k_AdNetwork}, {"Placement", i_PlacementName}});
    LogAppsFlyerEvent(
        "ad_show", {{"Network", k_AdNetwork}, {"Type", "banner"}, {"Placement", i_PlacementName}, {"Success", "true"}});
  }
}

// A failure is sent under the common "ad_show" name alone, with the network's error code and
// description as parameters.
void AnalyticsManagerBase::LogBannerShownFailed(const std::string& i_PlacementName,
                                                const IAdNetworkError& i_AdNetworkError) {
  LogEvent("ad_show", "banner", "false", 0,
           {kv("Type", "banner"), kv("Placement", i_PlacementName), kv("Success", "false"),
            kv("ErrCode", i_AdNetworkError.getCode()), kv("ErrDesc", i_AdNetworkError.getDescription())});
  if (SendAdsEventsAppsFlyer)
    LogAppsFlyerEvent("ad_show", {{"Network", k_AdNetwork},
                                  {"Type", "banner"},
                                  {"Placement", i_PlacementName},
                                  {"Success", "false"},
                                  {"ErrCode", std::to_string(i_AdNetworkError.getCode())},
                                  {"ErrDesc", i_AdNetworkError.getDescription()}});
}

void AnalyticsManagerBase::LogInterstitialShownSuccess(const std::string& i_PlacementName) {
  LogEvent("ad_show", "interstitial", "true", 0,
           {kv("Type", "interstitial"), kv("Placement", i_PlacementName), kv("Success", "true")});
  // The id built by LogEvent ends in "true" and names no placement, so a second design event
  // carries it, such as "ad_show:interstitial:" followed by the placement.
  suite().GameAnalytics().NewDesignEvent("ad_show:interstitial:" + i_PlacementName, 0);
  if (SendAdsEventsAppsFlyer) {
    // "ad_intersititial" is the name the attribution dashboards know.
    LogAppsFlyerEvent("ad_intersititial", {{"Network", k_AdNetwork}, {"Placement", i_PlacementName}});
    LogAppsFlyerEvent("ad_show", {{"Network", k_AdNetwork}, {"Placement", i_PlacementName}, {"Success", "true"}});
  }
  LogAppMetricaEvent(
      "video_ads_watch",
      {{"ad_type", std::string("interstitial")}, {"placement", i_PlacementName}, {"result", std::string("watched")}});
}

void AnalyticsManagerBase::LogInterstitialShownFailed(const std::string& i_PlacementName,
                                                      const IAdNetworkError& i_AdNetworkError) {
  LogEvent("ad_show", "interstitial", "false", 0,
           {kv("Type", "interstitial"), kv("Placement", i_PlacementName), kv("Success", "false")});
  if (SendAdsEventsAppsFlyer)
    LogAppsFlyerEvent("ad_show", {{"Network", k_AdNetwork},
                                  {"Placement", i_PlacementName},
                                  {"Success", "false"},
                                  {"ErrCode", std::to_string(i_AdNetworkError.getCode())},
                                  {"ErrDesc", i_AdNetworkError.getDescription()}});
  // Watched and failed videos share one AppMetrica event, told apart by the result, so their ratio
  // can be read from a single event.
  LogAppMetricaEvent(
      "video_ads_watch",
      {{"ad_type", std::string("interstitial")}, {"placement", i_PlacementName}, {"result", std::string("failed")}});
}

// The spelling differs by destination: "rewardVideo" in the event action, "reward" as the type and
// "rewarded" for AppMetrica, and "True" here against "true" for AppsFlyer. These are the reported
// values, so making them uniform would break the series in the reports.
void AnalyticsManagerBase::LogRewardVideoShownSuccess(const std::string& i_PlacementName) {
  LogEvent("ad_show", "rewardVideo", "True", 0,
           {kv("Type", "reward"), kv("Placement", i_PlacementName), kv("Success", "True")});
  suite().GameAnalytics().NewDesignEvent("ad_show:rewardVideo:" + i_PlacementName, 0);
  if (SendAdsEventsAppsFlyer) {
    LogAppsFlyerEvent("ad_reward", {{"Network", k_AdNetwork}, {"Placement", i_PlacementName}});
    LogAppsFlyerEvent(
        "ad_show", {{"Network", k_AdNetwork}, {"Type", "reward"}, {"Placement", i_PlacementName}, {"Success", "true"}});
  }
  LogAppMetricaEvent(
      "video_ads_watch",
      {{"ad_type", std::string("rewarded")}, {"placement", i_PlacementName}, {"result", std::string("watched")}});
}

// Mirrors the success report, with the error added for the services reached by LogEvent and for
// AppsFlyer. No per-placement design event is sent for a failure.
void AnalyticsManagerBase::LogRewardVideoShownFailed(const std::string& i_PlacementName,
                                                     const IAdNetworkError& i_AdNetworkError) {
  LogEvent("ad_show", "rewardVideo", "False", 0,
           {kv("Type", "reward"), kv("Placement", i_PlacementName), kv("Success", "False"),
            kv("ErrCode", i_AdNetworkError.getCode()), kv("ErrDesc", i_AdNetworkError.getDescription())});
  if (SendAdsEventsAppsFlyer)
    LogAppsFlyerEvent("ad_show", {{"Network", k_AdNetwork},
                                  {"Type", "reward"},
                                  {"Placement", i_PlacementName},
                                  {"Success", "false"},
                                  {"ErrCode", std::to_string(i_AdNetworkError.getCode())},
                                  {"ErrDesc", i_AdNetworkError.getDescription()}});
  LogAppMetricaEvent(
      "video_ads_watch",
      {{"ad_type", std::string("rewarded")}, {"placement", i_PlacementName}, {"result", std::string("failed")}});
}

// The quoted names tie the members to the scene's data, so a member that is renamed should keep
// its string. The singleton's own fields come first.
void AnalyticsManagerBase::Reflect(engine::Reflector& r) {
  Singleton::Reflect(r);
  r.Field("SendGameLaunchEvent", SendGameLaunchEvent);
  r.Field("SendGameLaunchEventAppsFlyer", SendGameLaunchEventAppsFlyer);
  r.Field("SendAdsEventsAppsFlyer", SendAdsEventsAppsFlyer);
  r.Field("AnalyticsServices", AnalyticsServices);
  r.Field("IsCurrentLevelZeroBased", IsCurrentLevelZeroBased);
}

}  // namespace TovrinSDKSlim
