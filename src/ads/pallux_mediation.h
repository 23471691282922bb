#pragma once
// The Pallux publisher network: a placeholder wrapper without any traffic. It is ready as soon as it is started,
// always has an interstitial and a rewarded video, and turns banner requests straight into banner events; its part
// wrappers sit on child objects.
#include <functional>

#include "ads/mediation_network.h"
#include "ads/pallux_parts.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace TovrinSDKSlim {

class PalluxMediation : public engine::Component, public IMediationNetwork {
 public:
  engine::Ref<PalluxBanner> ZerbanetBanner;
  engine::Ref<PalluxInterstitial> ZerbanetInterstitial;
  engine::Ref<PalluxRewardVideo> ZerbanetRewardVideo;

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
  void ShowMediationDebugger() override {}
  void OnPause(bool i_Pause) override {}
  engine::Event<>& OnInterstitialAdReadyEvent() override { return m_OnInterstitialAdReadyEvent; }
  engine::Event<>& OnInitializedCallback() override { return m_OnInitializedCallback; }
  IBanner* Banner() override { return ZerbanetBanner.Get(); }
  IInterstitial* Interstitial() override { return ZerbanetInterstitial.Get(); }
  IRewardVideo* RewardVideo() override { return ZerbanetRewardVideo.Get(); }
  void SetBanner(PalluxBanner* i_Banner) { ZerbanetBanner = i_Banner; }
  void SetInterstitial(PalluxInterstitial* i_Interstitial) { ZerbanetInterstitial = i_Interstitial; }
  void SetRewardVideo(PalluxRewardVideo* i_RewardVideo) { ZerbanetRewardVideo = i_RewardVideo; }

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
