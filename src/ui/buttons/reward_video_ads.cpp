#include "ui/buttons/reward_video_ads.h"

namespace TovrinSDKSlim::UI {

bool RewardVideoAds::IsRewardVideoLoaded() {
  return false;
}

eRewardVideoCallResult RewardVideoAds::ShowRewardVideo(std::function<void()>, std::function<void()>,
                                                       const std::string&) {
  return eRewardVideoCallResult::AdsMediationNotInitialized;
}

}  // namespace TovrinSDKSlim::UI
