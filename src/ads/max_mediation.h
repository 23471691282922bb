#pragma once
// The MAX network on the ad kit (engine::services::AdKit), selected by eMediationNetworks::MAX: starts the kit with
// the game settings' key, ad server and house inventory, opens the consent screen when the player must still be
// asked, and hands everything else to its three part wrappers on child objects. Its Update drives the kit's
// main-thread notifications once a frame.
//
// Consent is never assumed: the kit is told the stored consent (true when the configuration requires none) when it
// has started, and again whenever the stored answer changes (the player accepted on the consent screen), so the
// screens need not know the kit.
#include <functional>
#include <string>

#include "ads/max_banner.h"
#include "ads/max_interstitial.h"
#include "ads/max_kit_link.h"
#include "ads/max_reward_video.h"
#include "ads/mediation_network.h"
#include "core/game_settings.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/services/ad_kit.h"

namespace TovrinSDKSlim {

class MAXMediation : public engine::Component, public IMediationNetwork {
 public:
  engine::Ref<::TovrinSDKSlim::MAXBanner> MAXBanner;
  engine::Ref<::TovrinSDKSlim::MAXInterstitial> MAXInterstitial;
  engine::Ref<::TovrinSDKSlim::MAXRewardVideo> MAXRewardVideo;

  // What the kit is started with: the ad tag, the ad cache in the data folder (the temporary folder's own
  // subfolder while there is none) and the house inventory of the promoted games. A house ad whose configuration
  // cannot be read is left out with one warning line.
  static engine::services::AdKitSettings KitSettings(const GameSettings::AdsMediationEditor& i_Settings);
  // What the kit is told: the stored answer, or true when the configuration asks for no consent.
  static bool StoredConsent();

  bool IsInit() const override { return m_IsInit; }
  void SetIsInit(bool i_Value) override { m_IsInit = i_Value; }
  void Init(std::function<void()> i_InitializedCallback) override;
  void OnValidate() override { SetRefs(); }
  void SetRefs() override;
  bool IsInterstitialAvailable() override;
  bool IsRewardVideoAvailable() override;
  void ShowBanner(BannerEvents& i_BannerEvents) override;
  void ShowInterstitial(InterstitialEvents& i_InterstitialEvents, bool i_IsDummyAd) override;
  void ShowRewardVideo(RewardVideoEvents& i_RewardVideoEvents, bool i_IsDummyAd) override;
  void HideBanner() override;
  void DestroyBanner() override;
  void LoadInterstitial() override;
  void ShowMediationDebugger() override;
  void OnPause(bool i_Pause) override {}
  engine::Event<>& OnInterstitialAdReadyEvent() override { return m_OnInterstitialAdReadyEvent; }
  engine::Event<>& OnInitializedCallback() override { return m_OnInitializedCallback; }
  IBanner* Banner() override { return MAXBanner.Get(); }
  IInterstitial* Interstitial() override { return MAXInterstitial.Get(); }
  IRewardVideo* RewardVideo() override { return MAXRewardVideo.Get(); }

  void Reflect(engine::Reflector& r) override;

 protected:
  // No editor fills the part wrappers in here: the wrapper finds them itself when the data leaves them out.
  void Awake() override { SetRefs(); }
  void Update() override;
  void OnDestroy() override { m_Link.Close(); }

 private:
  void onSdkInitialized(engine::services::AdConsentDialogState i_State);
  void tellConsent(bool i_Consent);

  bool m_IsInit = false;
  engine::Event<> m_OnInterstitialAdReadyEvent;
  engine::Event<> m_OnInitializedCallback;
  bool m_ConsentTold = false;  // from the kit's start-up on, the stored answer is watched
  bool m_ToldConsent = false;
  engine::Ref<MAXMediation> m_Self{this};
  MaxKit::Link m_Link;
};

}  // namespace TovrinSDKSlim
