#pragma once
// The Pallux network's part wrappers. There is no network behind them: the banner turns requests straight into its
// holder's events; interstitials and rewarded videos are always available, accept every request and never report
// anything about it.
#include <string>

#include "ads/ad_callbacks.h"
#include "ads/mediation_network.h"
#include "platform/engine/component.h"

namespace TovrinSDKSlim {

class PalluxBanner : public engine::Component, public IBanner {
 public:
  bool m_IsBannerRequested = false;
  std::string AndroidPlacementId = "banner_android";
  std::string IOSPlacementId = "banner_ios";

  const std::string& PlatformPlacementIds() const { return AndroidPlacementId; }

  void Initialize() override {}
  void ShowBanner(BannerEvents& i_BannerEvents) override;
  void ShowBanner();
  void HideBanner() override;
  void DestroyBanner() override {}
  void SimulateFailedBannerLoad() override {}
  void OnPause(bool i_Pause) override {}

  // The network's notifications; nothing calls them.
  void BannerPresented();
  void BannerDismissed();

  BannerEvents* StoredEvents() const { return m_BannerEventsDummy; }
  void Reflect(engine::Reflector& r) override;

 private:
  BannerEvents* m_BannerEventsDummy = nullptr;
};

class PalluxInterstitial : public engine::Component, public IInterstitial {
 public:
  void Initialize() override {}
  bool IsInterstitialAvailable() override { return true; }
  void ShowInterstitial(InterstitialEvents& i_InterstitialEvents, bool i_IsDummyAd) override {}
  void LoadInterstitial() override {}
  void SimulateShownSuccessAndClose() override {}
  void SimulateFailedInterstitialLoad() override {}
};

class PalluxRewardVideo : public engine::Component, public IRewardVideo {
 public:
  void Initialize() override {}
  bool IsRewardVideoAvailable() override { return true; }
  void ShowRewardVideo(RewardVideoEvents& i_RewardVideoEvents, bool i_IsDummyAd) override {}
  void SimulateShownSuccessAndClose() override {}
  void SimulateFailedRewardVideoLoad() override {}
};

}  // namespace TovrinSDKSlim
