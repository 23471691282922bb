// SKELETON: replaced by the ads manager's real implementation (helper B). Compiles and links only.
#include "ads/ads_manager_base.h"

namespace TovrinSDKSlim {

bool AdsManagerBase::IsAdsMediationRemotelyEnabled() const { return false; }
bool AdsManagerBase::IsBannerRemotelyEnabled() const { return false; }
bool AdsManagerBase::IsInterstitialRemotelyEnabled() const { return false; }
bool AdsManagerBase::IsRewardVideoRemotelyEnabled() const { return false; }
bool AdsManagerBase::IsInterstitialLoaded() const { return false; }
bool AdsManagerBase::IsRewardVideoLoaded() const { return false; }
void AdsManagerBase::ShowBanner(BannerEvents::BannerShown, const std::string&, BannerEvents::BannerHidden,
                                BannerEvents::BannerFailed, BannerEvents::BannerDestroyed) {}
void AdsManagerBase::HideBanner() {}
void AdsManagerBase::DestroyBanner() {}
void AdsManagerBase::LoadInterstitial() {}
void AdsManagerBase::ShowInterstitial(InterstitialEvents::InterstitialShown, const std::string&,
                                      InterstitialEvents::InterstitialOpen, InterstitialEvents::InterstitialClose,
                                      InterstitialEvents::InterstitialShownFail) {}
eRewardVideoCallResult AdsManagerBase::ShowRewardVideo(RewardVideoEvents::RewardVideoSuccess, const std::string&,
                                                       RewardVideoEvents::RewardVideoOpen,
                                                       RewardVideoEvents::RewardVideoClose,
                                                       RewardVideoEvents::RewardVideoFail) {
  return eRewardVideoCallResult::AdsMediationNotInitialized;
}
eRewardVideoCallResult AdsManagerBase::ShowRewardVideo(std::function<void()>, std::function<void()>,
                                                       const std::string&) {
  return eRewardVideoCallResult::AdsMediationNotInitialized;
}
void AdsManagerBase::InitMediation() {}
void AdsManagerBase::ShowMediationDebugPanel() {}
void AdsManagerBase::LevelLoaded() {}
void AdsManagerBase::LevelCompleted() {}
void AdsManagerBase::LevelFailed() {}
void AdsManagerBase::TryShowInterstitial(bool) {}
void AdsManagerBase::ShowInterstitialTimedBased_Debug() {}
void AdsManagerBase::ShowInterstitialNormal_Debug() {}
void AdsManagerBase::ShowRewardVideo_Debug() {}
void AdsManagerBase::InvokeInterstitialShown() {}
void AdsManagerBase::InvokeBannerShown() {}
void AdsManagerBase::InvokeBannerHidden() {}
void AdsManagerBase::InvokeDestroyBanner() {}
void AdsManagerBase::Reflect(engine::Reflector& r) { Singleton::Reflect(r); }
void AdsManagerBase::ShowInterstitialOnLaunch() {}
void AdsManagerBase::OnAwakeEvent() {}
void AdsManagerBase::OnDestroy() {}
void AdsManagerBase::Update() {}
void AdsManagerBase::OnApplicationPause(bool) {}
void AdsManagerBase::SetRefs() {}
void AdsManagerBase::RemoteConfigTimeout() {}
void AdsManagerBase::OnFirebaseRemotConfigUpdated(bool) {}
void AdsManagerBase::onAdsMediationInitialized() {}
void AdsManagerBase::DelayedStart() {}
void AdsManagerBase::onBannerShown(const std::string&) {}
void AdsManagerBase::onBannerHidden(const std::string&) {}
void AdsManagerBase::onInterstitialShown(const std::string&) {}
void AdsManagerBase::onRewardVideoClosed(const std::string&, bool) {}

void InterstitialHandler::TryShowInterstitial(InterstitialType) {}

}  // namespace TovrinSDKSlim
