#pragma once
// What the rewarded-video buttons need from the ads manager: whether a video is loaded, showing one, and the
// availability announcement. No ad network is wired in yet, so no video is ever loaded and a show is refused.
#include <functional>
#include <string>

#include "platform/engine/event.h"

namespace TovrinSDKSlim {

enum class eRewardVideoCallResult {
  Success = 0,
  AdsMediationNotInitialized = 1,
  AdsMediationIsDisabledByRemoteSettings = 2,
  RewardVideoIsDisabledByRemoteSettings = 3,
  RewardVideoIsNotAvailable = 4,
};

namespace UI {

struct RewardVideoAds {
  // Raised with whether a video is loaded, on every change.
  inline static engine::Event<bool> OnRewardVideoAvailabilityChange;

  static bool IsRewardVideoLoaded();
  static eRewardVideoCallResult ShowRewardVideo(std::function<void()> i_CloseWithSuccessCallback,
                                                std::function<void()> i_CloseWithFailCallback,
                                                const std::string& i_PlacementName);
};

}  // namespace UI
}  // namespace TovrinSDKSlim
