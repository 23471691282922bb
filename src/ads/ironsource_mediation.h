#pragma once
// The ironSource network, selected by eMediationNetworks::ironSource. The ironSource kit is not part of this build,
// so what talks to it does nothing: Init never reports the network ready (the ads manager never becomes ready with
// it), nothing is available outside the editor, and no ad is shown. What remains is the adapter's shape, with its
// part wrappers on child objects.
#include <functional>

#include "ads/ironsource_banner.h"
#include "ads/ironsource_interstitial.h"
#include "ads/ironsource_reward_video.h"
#include "ads/mediation_network.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace TovrinSDKSlim {

class IronSourceMediation : public engine::Component, public IMediationNetwork {
 public:
  engine::Ref<::TovrinSDKSlim::IronSourceBanner> IronSourceBanner;
  engine::Ref<::TovrinSDKSlim::IronSourceInterstitial> IronSourceInterstitial;
  engine::Ref<::TovrinSDKSlim::IronSourceRewardVideo> IronSourceRewardVideo;

  bool IsInit() const override { return m_IsInit; }
  void SetIsInit(bool i_Value) override { m_IsInit = i_Value; }
  void Init(std::function<void()> i_InitializedCallback) override {}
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
  void ShowMediationDebugger() override {}
  void OnPause(bool i_Pause) override {}
  engine::Event<>& OnInterstitialAdReadyEvent() override { return m_OnInterstitialAdReadyEvent; }
  engine::Event<>& OnInitializedCallback() override { return m_OnInitializedCallback; }
  IBanner* Banner() override { return IronSourceBanner.Get(); }
  IInterstitial* Interstitial() override { return IronSourceInterstitial.Get(); }
  IRewardVideo* RewardVideo() override { return IronSourceRewardVideo.Get(); }

  void Reflect(engine::Reflector& r) override;

 protected:
  // No editor fills the part wrappers in here: the wrapper finds them itself when the data leaves them out.
  void Awake() override { SetRefs(); }

 private:
  bool m_IsInit = false;
  engine::Event<> m_OnInterstitialAdReadyEvent;
  engine::Event<> m_OnInitializedCallback;
};

}  // namespace TovrinSDKSlim
