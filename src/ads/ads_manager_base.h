#pragma once
// The single entry point for advertising: a banner at the bottom, interstitials between levels and rewarded videos
// the player chooses to watch. It starts the active mediation network once the remote configuration is settled (or
// a start-up timeout has passed, whichever comes first, once per launch), applies the remote on/off switches to
// every request, hands each request to the network with a callback holder, keeps the interstitial cool-down in
// storage, polls rewarded-video availability every 2 s of game time for the reward buttons, and after each level
// load decides through the pacing whether an interstitial is due. It never pauses the game or changes the time
// scale; the wrappers mute the sound around full-screen ads.
#include <functional>
#include <string>

#include "ads/ad_callbacks.h"
#include "ads/interstitial_handler.h"
#include "ads/mediation_network.h"
#include "core/execution_order_base.h"
#include "core/singleton.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace QB::Game::Managers {
class AdsManager;
}

namespace TovrinSDKSlim {

class AdsInterstitialPreview;
class IMediationNetwork;
class FirebaseRemoteConfigBase;

enum class eRewardVideoCallResult {
  Success = 0,
  AdsMediationNotInitialized = 1,
  AdsMediationIsDisabledByRemoteSettings = 2,
  RewardVideoIsDisabledByRemoteSettings = 3,
  RewardVideoIsNotAvailable = 4,
};

namespace RewardVideoPlacementIDs {
inline constexpr const char* None = "None";
inline constexpr const char* LevelFailedRevive_ReviveRV = "LevelFailedRevive_ReviveRV";
inline constexpr const char* LevelCompleted_ClaimRV = "LevelCompleted_ClaimRV";
}  // namespace RewardVideoPlacementIDs

class AdsManagerBase : public Singleton<QB::Game::Managers::AdsManager> {
  ENGINE_EXECUTION_ORDER(eExecutionOrderBase::AdsManager)
 public:
  static constexpr float k_RVAvailbilityCounterCheckerTimer = 2.0f;

  // --- Settings (from the scene).
  bool AdsAlwaysAvailableInEditor = false;
  bool AutoShowBanner = true;
  float BannerDelayStart = 1.0f;
  int RemoteConfigTimeoutSeconds = 5;
  bool ShowInterstitialPreview = true;
  engine::Ref<::TovrinSDKSlim::AdsInterstitialPreview> AdsInterstitialPreview;

  // The scene's "IMediationNetwork": the object carrying the network (a reference names an object or a component
  // class, not an interface); its first network component is taken. Empty: the network the game settings choose,
  // looked up among this object's descendants at wake.
  engine::Ref<engine::GameObject> MediationNetworkObject;

  // --- State.
  IMediationNetwork* MediationNetwork() const { return m_NetworkComponent ? m_Network : nullptr; }
  bool IsInit = false;
  ::TovrinSDKSlim::InterstitialHandler InterstitialHandler{this};

  // --- Class-wide: the global listeners copied into every request, and the manager's own announcements.
  inline static BannerEvents BannerEventsGlobal;
  inline static InterstitialEvents InterstitialEventsGlobal;
  inline static RewardVideoEvents RewardVideoEventsGlobal;
  inline static engine::Event<> OnAdsMediationInitialized;
  inline static engine::Event<> OnBannerShown;
  inline static engine::Event<> OnBannerHidden;
  inline static engine::Event<bool> OnRewardVideoAvailabilityChange;

  // --- Derived conditions, evaluated at each use.
  bool IsAdsMediationRemotelyEnabled() const;
  bool IsBannerRemotelyEnabled() const;
  bool IsInterstitialRemotelyEnabled() const;
  bool IsRewardVideoRemotelyEnabled() const;
  bool IsInterstitialLoaded() const;
  bool IsRewardVideoLoaded() const;
  // The configuration's dummy-ads switch (a release build never has it on).
  static bool UseDummyAdsOnDevice();
  // The remote values (the registry's remote settings; their stored values and defaults when there are none).
  static const FirebaseRemoteConfigBase& RemoteConfig();
  // The registered type name of the network component the game settings choose ("MAXMediation", ...); empty for
  // None.
  static const char* NetworkTypeName(eMediationNetworks i_Network);

  // --- Requests.
  void ShowBanner(BannerEvents::BannerShown i_ShownCallback, const std::string& i_PlacementId,
                  BannerEvents::BannerHidden i_HiddenCallback = {}, BannerEvents::BannerFailed i_FailedCallback = {},
                  BannerEvents::BannerDestroyed i_DestroyedCallback = {});
  void HideBanner();
  void DestroyBanner();
  void LoadInterstitial();
  void ShowInterstitial(InterstitialEvents::InterstitialShown i_InterstitialShown, const std::string& i_PlacementId,
                        InterstitialEvents::InterstitialOpen i_InterstitialOpen = {},
                        InterstitialEvents::InterstitialClose i_InterstitialClose = {},
                        InterstitialEvents::InterstitialShownFail i_InterstitialShownFail = {});
  eRewardVideoCallResult ShowRewardVideo(RewardVideoEvents::RewardVideoSuccess i_SuccessCallback,
                                         const std::string& i_PlacementName,
                                         RewardVideoEvents::RewardVideoOpen i_OpenCallback,
                                         RewardVideoEvents::RewardVideoClose i_CloseCallback,
                                         RewardVideoEvents::RewardVideoFail i_FailCallback);
  // The reward buttons' form: one of the two runs when the video closes, by whether the close reported success.
  eRewardVideoCallResult ShowRewardVideo(std::function<void()> i_CloseWithSuccessCallback,
                                         std::function<void()> i_CloseWithFailCallback,
                                         const std::string& i_PlacementName);

  void InitMediation();
  void ShowMediationDebugPanel();
  void SetShortcutKeyPress() { m_WasDebugKeyPressed = true; }

  // --- Level hooks (the game manager calls the first three).
  virtual void LevelLoaded();
  virtual void LevelCompleted();
  virtual void LevelFailed();
  virtual void TryShowInterstitial(bool i_IsLevelCompleted);

  // --- Debug entry points.
  void ShowInterstitialTimedBased_Debug();
  void ShowInterstitialNormal_Debug();
  void ShowRewardVideo_Debug();
  void InvokeInterstitialShown();
  void InvokeBannerShown();
  void InvokeBannerHidden();
  void InvokeDestroyBanner();

  void Reflect(engine::Reflector& r) override;

 protected:
  virtual void ShowInterstitialOnLaunch();
  void OnAwakeEvent() override;
  void OnDestroy() override;
  void Update() override;
  void OnApplicationPause(bool i_Pause) override;

 private:
  void SetRefs();
  void RemoteConfigTimeout();
  void OnFirebaseRemotConfigUpdated(bool i_UpdateResult);
  void onAdsMediationInitialized();
  void DelayedStart();
  void onBannerShown(const std::string& i_Placement);
  void onBannerHidden(const std::string& i_Placement);
  void onInterstitialShown(const std::string& i_Placement);
  void onRewardVideoClosed(const std::string& i_Placement, bool i_IsRVSuccess);
  void onRewardVideoAvailabilityChange(bool i_Value) {}
  IMediationNetwork* network() const { return MediationNetwork(); }
  void logError(const char* i_Operation, const char* i_Message) const;

  IMediationNetwork* m_Network = nullptr;
  engine::Ref<engine::Component> m_NetworkComponent;  // the component behind m_Network, to know when it is gone
  BannerEvents m_BannerEventsDummy;
  InterstitialEvents m_InterstitialEventsDummy;
  RewardVideoEvents m_RewardVideoCallbacksDummy;
  float m_RVAvailbilityCounterChecker = k_RVAvailbilityCounterCheckerTimer;
  bool m_RVAvailabilityState = false;
  bool m_WasInitMediationCalled = false;
  bool m_IsLevelCompleted = false;
  bool m_IsRewardVideoShownOnThisLevel = false;
  bool m_WasDebugKeyPressed = false;
  engine::RoutineHandle m_RemoteConfigTimeout;
  engine::Routine remoteConfigTimeoutRoutine();
  engine::Routine delayedStartRoutine();
  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim
