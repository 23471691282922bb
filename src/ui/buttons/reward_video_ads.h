#pragma once
// What the rewarded-video buttons ask of the ads manager: whether a video is loaded, and showing one. Without an
// ads manager in the registry there is no video.
#include <functional>
#include <string>

#include "ads/ads_manager_base.h"

namespace TovrinSDKSlim::UI {

struct RewardVideoAds {
  static bool IsRewardVideoLoaded();
  static eRewardVideoCallResult ShowRewardVideo(std::function<void()> i_CloseWithSuccessCallback,
                                                std::function<void()> i_CloseWithFailCallback,
                                                const std::string& i_PlacementName);
};

}  // namespace TovrinSDKSlim::UI
