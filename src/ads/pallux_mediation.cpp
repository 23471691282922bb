/*
 * Passes the calls of the mediation interface on to three part wrappers, one each for banners,
 * interstitials and rewarded videos. SetRefs looks the parts up among the child objects, and Init
 * then initialises those it found and announces readiness before it returns. A missing part is
 * tolerated throughout: its requests do nothing and its availability reads as false.
 */
#include "ads/pallux_mediation.h"

#include <utility>

namespace TovrinSDKSlim {

// A reference already filled by the data or a setter is kept; just the empty ones are searched
// for. This lets Awake and OnValidate both call it, in either order.
void PalluxMediation::SetRefs() {
  if (!ZerbanetBanner) ZerbanetBanner = GetComponentInChildren<PalluxBanner>(true);
  if (!ZerbanetInterstitial) ZerbanetInterstitial = GetComponentInChildren<PalluxInterstitial>(true);
  if (!ZerbanetRewardVideo) ZerbanetRewardVideo = GetComponentInChildren<PalluxRewardVideo>(true);
}

// The callback joins the event before the event is raised, so the caller hears back inside this
// very call. The flag is set before the raise too, so a listener that asks IsInit gets true.
void PalluxMediation::Init(std::function<void()> i_InitializedCallback) {
  if (i_InitializedCallback) m_OnInitializedCallback.AddCallback(std::move(i_InitializedCallback));
  if (ZerbanetBanner) ZerbanetBanner->Initialize();
  if (ZerbanetInterstitial) ZerbanetInterstitial->Initialize();
  if (ZerbanetRewardVideo) ZerbanetRewardVideo->Initialize();
  m_IsInit = true;
  m_OnInitializedCallback.Raise();
}

bool PalluxMediation::IsInterstitialAvailable() {
  return ZerbanetInterstitial && ZerbanetInterstitial->IsInterstitialAvailable();
}

bool PalluxMediation::IsRewardVideoAvailable() {
  return ZerbanetRewardVideo && ZerbanetRewardVideo->IsRewardVideoAvailable();
}

void PalluxMediation::ShowBanner(BannerEvents& i_BannerEvents) {
  if (ZerbanetBanner) ZerbanetBanner->ShowBanner(i_BannerEvents);
}

void PalluxMediation::ShowInterstitial(InterstitialEvents& i_InterstitialEvents, bool i_IsDummyAd) {
  if (ZerbanetInterstitial) ZerbanetInterstitial->ShowInterstitial(i_InterstitialEvents, i_IsDummyAd);
}

void PalluxMediation::ShowRewardVideo(RewardVideoEvents& i_RewardVideoEvents, bool i_IsDummyAd) {
  if (ZerbanetRewardVideo) ZerbanetRewardVideo->ShowRewardVideo(i_RewardVideoEvents, i_IsDummyAd);
}

void PalluxMediation::HideBanner() {
  if (ZerbanetBanner) ZerbanetBanner->HideBanner();
}

void PalluxMediation::DestroyBanner() {
  if (ZerbanetBanner) ZerbanetBanner->DestroyBanner();
}

void PalluxMediation::LoadInterstitial() {
  if (ZerbanetInterstitial) ZerbanetInterstitial->LoadInterstitial();
}

void PalluxMediation::Reflect(engine::Reflector& r) {
  r.Field("ZerbanetBanner", ZerbanetBanner);
  r.Field("ZerbanetInterstitial", ZerbanetInterstitial);
  r.Field("ZerbanetRewardVideo", ZerbanetRewardVideo);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::PalluxMediation);
