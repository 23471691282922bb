/*
 * Decides whether and when ads may run, and passes requests to the one mediation network it finds.
 * Waking finds the network, subscribes to events and starts a timeout; the remote config or that
 * timeout, whichever comes first, leads to InitMediation, and the network's answer sets IsInit.
 * After a delay the first banner and interstitial are requested. Each show request passes the
 * start-up and remote checks, then fills a shared events object that the network receives. The
 * global ad events come back here to update counters, cool-downs and the level state that decides
 * on interstitials between levels.
 */
#include "ads/ads_manager_base.h"

#include <string>
#include <typeindex>
#include <utility>

#include "ads/ads_interstitial_preview.h"
#include "ads/main_thread_dispatcher.h"
#include "ads/mediation_network.h"
#include "core/game_config_base.h"
#include "core/game_settings.h"
#include "core/managers_base.h"
#include "core/storage_manager_base.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/type_registry.h"
#include "remote/remote_settings_manager.h"

namespace TovrinSDKSlim {

namespace {
// Null until the managers and their storage exist, so each use tests it.
StorageManagerBase* storage() {
  ManagersBase* managers = ManagersBase::CurrentIfAny();
  return managers ? managers->Storage.Get() : nullptr;
}
}  // namespace

// --- Shared reads.

const FirebaseRemoteConfigBase& AdsManagerBase::RemoteConfig() {
  // The live config when its manager exists, else a stored one; callers get a usable reference
  // either way, even early in start-up.
  ManagersBase* managers = ManagersBase::CurrentIfAny();
  if (managers && managers->RemoteSettings) return managers->RemoteSettings->FirebaseRemoteConfig;
  static const FirebaseRemoteConfigBase s_Stored;  // reads the same store under the same keys
  return s_Stored;
}

bool AdsManagerBase::UseDummyAdsOnDevice() {
  return GameConfigBase::CurrentBase().AdsMediation.UseDummyAdsOnDevice();
}

const char* AdsManagerBase::NetworkTypeName(eMediationNetworks i_Network) {
  // SetRefs compares these texts with the registered short type names, so a renamed network class
  // must be changed here too. An empty name means there is nothing to search for.
  switch (i_Network) {
    case eMediationNetworks::MAX:
      return "MAXMediation";
    case eMediationNetworks::ironSource:
      return "IronSourceMediation";
    case eMediationNetworks::ZERBANET:
      return "PalluxMediation";
    case eMediationNetworks::None:
      return "";
  }
  return "";
}

// --- Derived conditions.

bool AdsManagerBase::IsAdsMediationRemotelyEnabled() const {
  // On a device only the remote value counts, because OnAwakeEvent clears the editor flag there.
  return AdsAlwaysAvailableInEditor || RemoteConfig().IsAdsEnabled.Value();
}
bool AdsManagerBase::IsBannerRemotelyEnabled() const {
  return RemoteConfig().IsBannerEnabled.Value() || AdsAlwaysAvailableInEditor;
}
bool AdsManagerBase::IsInterstitialRemotelyEnabled() const {
  return RemoteConfig().IsInterstitialEnabled.Value() || AdsAlwaysAvailableInEditor;
}
bool AdsManagerBase::IsRewardVideoRemotelyEnabled() const {
  return RemoteConfig().IsRewardVideosEnabled.Value() || AdsAlwaysAvailableInEditor;
}

// Any of three ways is enough: a started network with an ad ready, the editor flag, or dummy ads.
// The last two hold without a network or start-up, so true does not prove that a network exists;
// the show methods check that themselves.
bool AdsManagerBase::IsInterstitialLoaded() const {
  IMediationNetwork* n = network();
  return (IsAdsMediationRemotelyEnabled() && IsInit && n && n->IsInterstitialAvailable()) ||
         (engine::Application::isEditor() && AdsAlwaysAvailableInEditor) || UseDummyAdsOnDevice();
}

bool AdsManagerBase::IsRewardVideoLoaded() const {
  IMediationNetwork* n = network();
  return (IsAdsMediationRemotelyEnabled() && IsInit && n && n->IsRewardVideoAvailable()) ||
         (engine::Application::isEditor() && AdsAlwaysAvailableInEditor) || UseDummyAdsOnDevice();
}

// --- Wake and start-up.

void AdsManagerBase::OnAwakeEvent() {
  Singleton::OnAwakeEvent();
  InterstitialHandler.SetOwner(this);
  // The flag is a reflected field and may arrive set in a build; left on, it would override the
  // remote switches on devices.
  if (AdsAlwaysAvailableInEditor && !engine::Application::isEditor()) AdsAlwaysAvailableInEditor = false;
  // Before the config event is subscribed, since InitMediation gives up when there is no network.
  SetRefs();
  m_Subscriptions.Add(RemoteSettingsManager::OnFirebaseRemotConfigUpdated, this,
                      &AdsManagerBase::OnFirebaseRemotConfigUpdated);
  // The cool-down starts at its full remote length, as it does after an interstitial has been
  // shown.
  if (StorageManagerBase* s = storage()) s->InterstitialCoolDownCounter = RemoteConfig().InterstitialCoolDown.Value();
  m_Subscriptions.Add(BannerEventsGlobal.ShownEvent, this, &AdsManagerBase::onBannerShown);
  m_Subscriptions.Add(BannerEventsGlobal.HiddenEvent, this, &AdsManagerBase::onBannerHidden);
  m_Subscriptions.Add(InterstitialEventsGlobal.ShownEvent, this, &AdsManagerBase::onInterstitialShown);
  m_Subscriptions.Add(RewardVideoEventsGlobal.CloseEvent, this, &AdsManagerBase::onRewardVideoClosed);
  m_Subscriptions.Add(OnRewardVideoAvailabilityChange, this, &AdsManagerBase::onRewardVideoAvailabilityChange);
  // The config event may never come, for example without a connection; the timeout then starts
  // mediation with the values at hand.
  m_RemoteConfigTimeout = StartCoroutine(remoteConfigTimeoutRoutine());
}

// Looks for the network on the assigned object first, then among the children by the type name
// from the settings. A network already found is kept, so a repeated call changes nothing there.
void AdsManagerBase::SetRefs() {
  if (!network()) {
    m_Network = nullptr;
    m_NetworkComponent.Reset();
    // Accepts a component only if it implements the network interface, and sets the interface
    // pointer and the component reference together so that they describe the same object.
    auto take = [this](engine::Component* c) {
      auto* n = dynamic_cast<IMediationNetwork*>(c);
      if (!n) return false;
      m_Network = n;
      m_NetworkComponent = c;
      return true;
    };
    if (MediationNetworkObject) {
      for (const auto& c : MediationNetworkObject->components())
        if (!c->Internal_Destroying() && take(c.get())) break;
    }
    const std::string wanted = NetworkTypeName(GameSettings::Current().AdsMediation.MediationNetworks);
    if (!network() && !wanted.empty()) {
      for (engine::Component* c : GetComponentsInChildren<engine::Component>(true)) {
        const engine::TypeEntry* type = engine::TypeRegistry::Find(std::type_index(typeid(*c)));
        // Looked up by the component's real type; types without a registry entry are passed over.
        if (type && type->shortName == wanted && take(c)) break;
      }
    }
  }
  // Added only when missing, so repeated calls do not pile up dispatchers.
  if (!GetComponent<MainThreadDispatcher>()) gameObject().AddComponent<MainThreadDispatcher>();
}

engine::Routine AdsManagerBase::remoteConfigTimeoutRoutine() {
  co_await engine::WaitForSeconds(float(RemoteConfigTimeoutSeconds));
  // The routine is about to end by itself, so its handle is dropped first.
  m_RemoteConfigTimeout = {};
  RemoteConfigTimeout();
}

void AdsManagerBase::RemoteConfigTimeout() {
  InitMediation();
}

void AdsManagerBase::OnFirebaseRemotConfigUpdated(bool) {
  // The config came first, so the timeout has nothing left to do. If the timeout already ran,
  // InitMediation ignores this second call, unless ads were disabled then: that try left no mark,
  // and a config that now enables them starts mediation.
  StopCoroutine(m_RemoteConfigTimeout);
  m_RemoteConfigTimeout = {};
  InitMediation();
}

void AdsManagerBase::InitMediation() {
  IMediationNetwork* n = network();
  if (!n || !IsAdsMediationRemotelyEnabled() || m_WasInitMediationCalled) return;
  // Marked before Init, so a further config event cannot start the network twice while it is still
  // starting.
  m_WasInitMediationCalled = true;
  // Subscribed before Init, or an ad that becomes ready during start-up would be missed.
  if (RemoteConfig().InterstitalSessionStartEnabled.Value())
    n->OnInterstitialAdReadyEvent().Add(this, &AdsManagerBase::ShowInterstitialOnLaunch);
  // The network may answer after the manager is gone, so the callback holds a reference it can
  // test instead of a bare pointer.
  engine::Ref<AdsManagerBase> self = this;
  n->Init([self] {
    if (self) self->onAdsMediationInitialized();
  });
}

void AdsManagerBase::onAdsMediationInitialized() {
  // Set before the event is raised: listeners may ask for ads right away, and the show and load
  // methods refuse while it is false.
  IsInit = true;
  OnAdsMediationInitialized.Raise();
  StartCoroutine(delayedStartRoutine());
}

engine::Routine AdsManagerBase::delayedStartRoutine() {
  // This delay holds back the first interstitial load as well as the banner.
  co_await engine::WaitForSeconds(BannerDelayStart);
  DelayedStart();
}

void AdsManagerBase::DelayedStart() {
  if (IsBannerRemotelyEnabled() && AutoShowBanner) ShowBanner({}, RewardVideoPlacementIDs::None);
  if (IsInterstitialRemotelyEnabled()) LoadInterstitial();
}

void AdsManagerBase::ShowInterstitialOnLaunch() {
  // The switch is read again because the config may have changed since the subscription.
  if (RemoteConfig().InterstitalSessionStartEnabled.Value()) ShowInterstitial({}, RewardVideoPlacementIDs::None);
  // Taken off whether or not an ad was shown, so this happens for the first ready ad only and
  // later ones wait for a normal request.
  if (IMediationNetwork* n = network())
    n->OnInterstitialAdReadyEvent().Remove(this, &AdsManagerBase::ShowInterstitialOnLaunch);
}

void AdsManagerBase::OnDestroy() {
  Singleton::OnDestroy();
  m_Subscriptions.Clear();
  // This listener is not held in m_Subscriptions, so it is removed by hand.
  if (IMediationNetwork* n = network())
    n->OnInterstitialAdReadyEvent().Remove(this, &AdsManagerBase::ShowInterstitialOnLaunch);
}

// Polls availability at a fixed interval and announces changes only: with the state at false, a
// poll that finds true raises the event once, and further true results stay silent.
void AdsManagerBase::Update() {
  if (!IsInit) return;
  m_RVAvailbilityCounterChecker -= engine::Time::deltaTime();
  if (m_RVAvailbilityCounterChecker > 0) return;
  m_RVAvailbilityCounterChecker = k_RVAvailbilityCounterCheckerTimer;
  const bool loaded = IsRewardVideoLoaded();
  if (loaded == m_RVAvailabilityState) return;
  m_RVAvailabilityState = loaded;
  OnRewardVideoAvailabilityChange.Raise(loaded);
}

void AdsManagerBase::OnApplicationPause(bool i_Pause) {
  if (engine::Application::isEditor()) return;
  if (IMediationNetwork* n = network()) n->OnPause(i_Pause);
}

// --- Banner.

void AdsManagerBase::ShowBanner(BannerEvents::BannerShown i_ShownCallback, const std::string& i_PlacementId,
                                BannerEvents::BannerHidden i_HiddenCallback,
                                BannerEvents::BannerFailed i_FailedCallback,
                                BannerEvents::BannerDestroyed i_DestroyedCallback) {
  IMediationNetwork* n = network();
  // A closed check ends the request quietly: none of the callbacks is called, the failed one
  // included.
  if (!n || !IsInit || !IsAdsMediationRemotelyEnabled() || !IsBannerRemotelyEnabled()) return;
  // One events object serves all banner requests, so a new request replaces the callbacks of the
  // last. It comes after the checks, and a refused request therefore leaves the earlier callbacks
  // in place.
  m_BannerEventsDummy.ResetCallbacks(BannerEventsGlobal, std::move(i_ShownCallback), std::move(i_HiddenCallback),
                                     std::move(i_FailedCallback), std::move(i_DestroyedCallback), i_PlacementId);
  n->ShowBanner(m_BannerEventsDummy);
}

void AdsManagerBase::HideBanner() {
  // The remote switches are not asked here, so a banner can still be taken down after they turn
  // ads off.
  if (IMediationNetwork* n = network(); n && IsInit) n->HideBanner();
}

void AdsManagerBase::DestroyBanner() {
  if (IMediationNetwork* n = network(); n && IsInit) n->DestroyBanner();
}

void AdsManagerBase::onBannerShown(const std::string&) {
  OnBannerShown.Raise();
}
void AdsManagerBase::onBannerHidden(const std::string&) {
  OnBannerHidden.Raise();
}

// --- Interstitial.

void AdsManagerBase::LoadInterstitial() {
  IMediationNetwork* n = network();
  if (n && IsInit && IsAdsMediationRemotelyEnabled() && IsInterstitialRemotelyEnabled()) n->LoadInterstitial();
}

void AdsManagerBase::ShowInterstitial(InterstitialEvents::InterstitialShown i_InterstitialShown,
                                      const std::string& i_PlacementId,
                                      InterstitialEvents::InterstitialOpen i_InterstitialOpen,
                                      InterstitialEvents::InterstitialClose i_InterstitialClose,
                                      InterstitialEvents::InterstitialShownFail i_InterstitialShownFail) {
  IMediationNetwork* n = network();
  if (!n || !IsInit || !IsAdsMediationRemotelyEnabled() || !IsInterstitialRemotelyEnabled()) return;
  m_InterstitialEventsDummy.ResetCallbacks(InterstitialEventsGlobal, std::move(i_InterstitialShown),
                                           std::move(i_InterstitialOpen), std::move(i_InterstitialClose),
                                           std::move(i_InterstitialShownFail), i_PlacementId);
  // Dummy ads skip both the loading check and the preview.
  if (UseDummyAdsOnDevice()) {
    n->ShowInterstitial(m_InterstitialEventsDummy, true);
    return;
  }
  // With no ad ready, the request turns into a load and ends. The ad is not shown when that load
  // finishes; the caller has to ask again.
  if (!IsInterstitialLoaded()) {
    LoadInterstitial();
    return;
  }
  if (ShowInterstitialPreview && AdsInterstitialPreview) {
    engine::Ref<AdsManagerBase> self = this;
    AdsInterstitialPreview->Show(
        [self] {
          // The countdown takes time, so the manager and the network are both looked up again
          // before the ad is shown.
          if (!self) return;
          if (IMediationNetwork* net = self->network()) net->ShowInterstitial(self->m_InterstitialEventsDummy, false);
        },
        {});
    return;
  }
  n->ShowInterstitial(m_InterstitialEventsDummy, false);
}

// Fed by the global event, so the total and the cool-down follow ads actually announced as shown
// and not requests.
void AdsManagerBase::onInterstitialShown(const std::string&) {
  if (StorageManagerBase* s = storage()) {
    s->SetTotalInterstitialsWatched(s->TotalInterstitialsWatched() + 1);
    s->InterstitialCoolDownCounter = RemoteConfig().InterstitialCoolDown.Value();
  }
}

// --- Rewarded video.

void AdsManagerBase::logError(const char* i_Operation, const char* i_Message) const {
  // The messages begin with "()", which completes the operation's name: "Ads : ShowRewardVideo()
  // RewardVideo is disabled by RemoteSettings" for an object named "Ads".
  engine::Debug::LogError(gameObject().name() + " : " + i_Operation + i_Message);
}

eRewardVideoCallResult AdsManagerBase::ShowRewardVideo(RewardVideoEvents::RewardVideoSuccess i_SuccessCallback,
                                                       const std::string& i_PlacementName,
                                                       RewardVideoEvents::RewardVideoOpen i_OpenCallback,
                                                       RewardVideoEvents::RewardVideoClose i_CloseCallback,
                                                       RewardVideoEvents::RewardVideoFail i_FailCallback) {
  IMediationNetwork* n = network();
  // Without a network nothing was ever started: the same answer as before start-up.
  if (!IsInit || !n) return eRewardVideoCallResult::AdsMediationNotInitialized;
  if (!IsAdsMediationRemotelyEnabled()) {
    logError("ShowRewardVideo", "() Ads Mediation is disabled by RemoteSettings");
    return eRewardVideoCallResult::AdsMediationIsDisabledByRemoteSettings;
  }
  if (!IsRewardVideoRemotelyEnabled()) {
    logError("ShowRewardVideo", "() RewardVideo is disabled by RemoteSettings");
    return eRewardVideoCallResult::RewardVideoIsDisabledByRemoteSettings;
  }
  // Happens before the availability check, so a RewardVideoIsNotAvailable answer has already
  // replaced the previous callbacks.
  m_RewardVideoCallbacksDummy.ResetCallbacks(RewardVideoEventsGlobal, std::move(i_SuccessCallback),
                                             std::move(i_OpenCallback), std::move(i_CloseCallback),
                                             std::move(i_FailCallback), i_PlacementName);
  if (UseDummyAdsOnDevice()) {
    n->ShowRewardVideo(m_RewardVideoCallbacksDummy, true);
    // Success means the request was handed to the network; whether the reward was earned comes
    // later through the callbacks.
    return eRewardVideoCallResult::Success;
  }
  if (!IsRewardVideoLoaded()) return eRewardVideoCallResult::RewardVideoIsNotAvailable;
  n->ShowRewardVideo(m_RewardVideoCallbacksDummy, false);
  return eRewardVideoCallResult::Success;
}

eRewardVideoCallResult AdsManagerBase::ShowRewardVideo(std::function<void()> i_CloseWithSuccessCallback,
                                                       std::function<void()> i_CloseWithFailCallback,
                                                       const std::string& i_PlacementName) {
  // Both outcomes hang on the close event, whose flag chooses between them. A request refused up
  // front calls neither, so the returned value has to be checked as well.
  return ShowRewardVideo({}, i_PlacementName, {},
                         [success = std::move(i_CloseWithSuccessCallback), fail = std::move(i_CloseWithFailCallback)](
                             const std::string&, bool i_IsRVSuccess) {
                           if (i_IsRVSuccess) {
                             if (success) success();
                           } else if (fail) {
                             fail();
                           }
                         },
                         {});
}

void AdsManagerBase::onRewardVideoClosed(const std::string&, bool i_IsRVSuccess) {
  // A video closed without success is not counted, leaves the cool-down alone and does not hold
  // back the next level's interstitial.
  if (!i_IsRVSuccess) return;
  if (StorageManagerBase* s = storage()) {
    s->SetTotalVideosWatched(s->TotalVideosWatched() + 1);
    // The same counter as for interstitials, restarted with the rewarded video's own length.
    s->InterstitialCoolDownCounter = RemoteConfig().RewardVideoCoolDown.Value();
  }
  m_IsRewardVideoShownOnThisLevel = true;
}

// --- Level hooks.

void AdsManagerBase::LevelCompleted() {
  m_IsLevelCompleted = true;
}
void AdsManagerBase::LevelFailed() {
  m_IsLevelCompleted = false;
}

// Offers an interstitial between levels, except on a first attempt or after a rewarded video was
// earned since the last load. LevelCompleted or LevelFailed has to be called before it, since
// their flag picks the kind of interstitial.
void AdsManagerBase::LevelLoaded() {
  StorageManagerBase* s = storage();
  if (s && !s->IsFirstAttempt() && !m_IsRewardVideoShownOnThisLevel) {
    if (m_IsLevelCompleted) {
      // The level is lowered only while the handler decides: a stored 8 reads as 7 during the call
      // and is 8 again afterwards. Both steps must stay around the call, or the saved level would
      // drift.
      s->SetCurrentLevel(s->CurrentLevel() - 1);
      TryShowInterstitial(true);
      s->SetCurrentLevel(s->CurrentLevel() + 1);
    } else {
      TryShowInterstitial(false);
    }
  }
  // Cleared on each load, with or without storage, so a rewarded video holds back one interstitial
  // chance at most.
  m_IsRewardVideoShownOnThisLevel = false;
}

void AdsManagerBase::TryShowInterstitial(bool i_IsLevelCompleted) {
  using Type = InterstitialHandler::InterstitialType;
  // In time-based mode the level's outcome makes no difference.
  if (RemoteConfig().IsInterstitialTimeBased())
    InterstitialHandler.TryShowInterstitial(Type::TimeBased);
  else
    InterstitialHandler.TryShowInterstitial(i_IsLevelCompleted ? Type::LevelCompleted : Type::LevelFailed);
}

// --- Debug entry points.

void AdsManagerBase::ShowMediationDebugPanel() {
  if (IMediationNetwork* n = network()) n->ShowMediationDebugger();
}
void AdsManagerBase::ShowInterstitialTimedBased_Debug() {
  // Forces the time-based kind whatever mode the remote config selects.
  InterstitialHandler.TryShowInterstitial(InterstitialHandler::InterstitialType::TimeBased);
}
void AdsManagerBase::ShowInterstitialNormal_Debug() {
  InterstitialHandler.TryShowInterstitial(InterstitialHandler::InterstitialType::LevelCompleted);
}
void AdsManagerBase::ShowRewardVideo_Debug() {
  // The empty functions are given their type so that the call picks the overload with two plain
  // callbacks.
  ShowRewardVideo(std::function<void()>{}, std::function<void()>{}, "Debug");
}
void AdsManagerBase::InvokeInterstitialShown() {
  // Requests a real interstitial; despite the name, it does not raise the shown event itself.
  ShowInterstitial({}, RewardVideoPlacementIDs::None);
}
void AdsManagerBase::InvokeBannerShown() {
  ShowBanner({}, RewardVideoPlacementIDs::None);
}
void AdsManagerBase::InvokeBannerHidden() {
  HideBanner();
}
void AdsManagerBase::InvokeDestroyBanner() {
  DestroyBanner();
}

void AdsManagerBase::Reflect(engine::Reflector& r) {
  Singleton::Reflect(r);
  r.Field("AdsAlwaysAvailableInEditor", AdsAlwaysAvailableInEditor);
  r.Field("AutoShowBanner", AutoShowBanner);
  r.Field("BannerDelayStart", BannerDelayStart, engine::Limit::NonNegative);
  r.Field("RemoteConfigTimeoutSeconds", RemoteConfigTimeoutSeconds, engine::Limit::NonNegative);
  r.Field("ShowInterstitialPreview", ShowInterstitialPreview);
  r.Field("AdsInterstitialPreview", AdsInterstitialPreview);
  // The reflected name differs from the member: "IMediationNetwork" fills the object that SetRefs
  // searches first.
  r.Field("IMediationNetwork", MediationNetworkObject);
  // From here on the fields are running state, not settings.
  r.Field("IsInit", IsInit);
  r.Field("m_RVAvailbilityCounterChecker", m_RVAvailbilityCounterChecker);
  r.Field("m_RVAvailabilityState", m_RVAvailabilityState);
  r.Field("m_WasInitMediationCalled", m_WasInitMediationCalled);
  r.Field("m_IsLevelCompleted", m_IsLevelCompleted);
  r.Field("m_IsRewardVideoShownOnThisLevel", m_IsRewardVideoShownOnThisLevel);
  r.Field("m_WasDebugKeyPressed", m_WasDebugKeyPressed);
}

}  // namespace TovrinSDKSlim
