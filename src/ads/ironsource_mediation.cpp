/*
 * Passes mediation calls on to the banner, interstitial and reward video wrappers, which SetRefs
 * looks up among the children. A missing wrapper turns a request into a no-op and, outside the
 * editor, an availability query into false.
 */
#include "ads/ironsource_mediation.h"

#include "platform/engine/runtime.h"

namespace TovrinSDKSlim {

// References that are already set are kept, so repeated calls from Awake and OnValidate do not
// replace assigned wrappers. The leading :: is needed because the members hide the classes of the
// same name.
void IronSourceMediation::SetRefs() {
  if (!IronSourceBanner) IronSourceBanner = GetComponentInChildren<::TovrinSDKSlim::IronSourceBanner>(true);
  if (!IronSourceInterstitial)
    IronSourceInterstitial = GetComponentInChildren<::TovrinSDKSlim::IronSourceInterstitial>(true);
  if (!IronSourceRewardVideo)
    IronSourceRewardVideo = GetComponentInChildren<::TovrinSDKSlim::IronSourceRewardVideo>(true);
}

// The editor answer comes before the wrapper is consulted, so it is true even with no wrapper
// present; it does not mean that an ad is loaded.
bool IronSourceMediation::IsInterstitialAvailable() {
  if (engine::Application::isEditor()) return true;
  return IronSourceInterstitial && IronSourceInterstitial->IsInterstitialAvailable();
}

bool IronSourceMediation::IsRewardVideoAvailable() {
  if (engine::Application::isEditor()) return true;
  return IronSourceRewardVideo && IronSourceRewardVideo->IsRewardVideoAvailable();
}

void IronSourceMediation::ShowBanner(BannerEvents& i_BannerEvents) {
  if (IronSourceBanner) IronSourceBanner->ShowBanner(i_BannerEvents);
}

void IronSourceMediation::ShowInterstitial(InterstitialEvents& i_InterstitialEvents, bool i_IsDummyAd) {
  if (IronSourceInterstitial) IronSourceInterstitial->ShowInterstitial(i_InterstitialEvents, i_IsDummyAd);
}

void IronSourceMediation::ShowRewardVideo(RewardVideoEvents& i_RewardVideoEvents, bool i_IsDummyAd) {
  if (IronSourceRewardVideo) IronSourceRewardVideo->ShowRewardVideo(i_RewardVideoEvents, i_IsDummyAd);
}

void IronSourceMediation::HideBanner() {
  if (IronSourceBanner) IronSourceBanner->HideBanner();
}

void IronSourceMediation::DestroyBanner() {
  if (IronSourceBanner) IronSourceBanner->DestroyBanner();
}

void IronSourceMediation::LoadInterstitial() {
  if (IronSourceInterstitial) IronSourceInterstitial->LoadInterstitial();
}

// These names are the keys of the data, so renaming one breaks existing references.
void IronSourceMediation::Reflect(engine::Reflector& r) {
  r.Field("IronSourceBanner", IronSourceBanner);
  r.Field("IronSourceInterstitial", IronSourceInterstitial);
  r.Field("IronSourceRewardVideo", IronSourceRewardVideo);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::IronSourceMediation);
