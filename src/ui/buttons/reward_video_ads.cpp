/*
 * Passes both requests to the ads manager, which is looked up again on each call, so no pointer to
 * it is kept between calls.
 */
#include "ui/buttons/reward_video_ads.h"

#include "core/managers_base.h"

namespace TovrinSDKSlim::UI {

namespace {
AdsManagerBase* ads() {
  ManagersBase* managers = ManagersBase::CurrentIfAny();
  return managers ? managers->Ads.Get() : nullptr;
}
}  // namespace

bool RewardVideoAds::IsRewardVideoLoaded() {
  AdsManagerBase* a = ads();
  return a && a->IsRewardVideoLoaded();
}

eRewardVideoCallResult RewardVideoAds::ShowRewardVideo(std::function<void()> i_CloseWithSuccessCallback,
                                                       std::function<void()> i_CloseWithFailCallback,
                                                       const std::string& i_PlacementName) {
  AdsManagerBase* a = ads();
  // Neither callback runs here; the returned value is the caller's only sign that no video was
  // shown.
  if (!a) return eRewardVideoCallResult::AdsMediationNotInitialized;
  return a->ShowRewardVideo(std::move(i_CloseWithSuccessCallback), std::move(i_CloseWithFailCallback), i_PlacementName);
}

}  // namespace TovrinSDKSlim::UI
