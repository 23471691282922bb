#pragma once
// The single entry point for advertising: banner, interstitials between levels, rewarded videos. For now the level
// notifications and banner requests are accepted and do nothing, no rewarded video is ever loaded and a show is
// refused; mediation, pacing and callbacks come with the ads subsystem.
#include <functional>
#include <string>

#include "ads/ad_callbacks.h"
#include "core/execution_order_base.h"
#include "core/singleton.h"
#include "platform/engine/event.h"

namespace QB::Game::Managers {
class AdsManager;
}

namespace TovrinSDKSlim {

enum class eRewardVideoCallResult {
  Success = 0,
  AdsMediationNotInitialized = 1,
  AdsMediationIsDisabledByRemoteSettings = 2,
  RewardVideoIsDisabledByRemoteSettings = 3,
  RewardVideoIsNotAvailable = 4,
};

class AdsManagerBase : public Singleton<QB::Game::Managers::AdsManager> {
  ENGINE_EXECUTION_ORDER(eExecutionOrderBase::AdsManager)
 public:
  virtual void LevelLoaded() {}
  virtual void LevelCompleted() {}
  virtual void LevelFailed() {}
  // A debug level shortcut was used.
  virtual void SetShortcutKeyPress() {}
  virtual void ShowBanner(const std::string& i_PlacementName) {}
  virtual void HideBanner() {}

  // Listeners of every request of their kind: each request's holder starts as a copy of these.
  inline static BannerEvents BannerEventsGlobal;
  inline static InterstitialEvents InterstitialEventsGlobal;
  inline static RewardVideoEvents RewardVideoEventsGlobal;

  // Raised with whether a rewarded video is loaded, on every change.
  inline static engine::Event<bool> OnRewardVideoAvailabilityChange;
  virtual bool IsRewardVideoLoaded() const { return false; }
  // One of the two callbacks runs when the video closes, and only after Success was returned.
  virtual eRewardVideoCallResult ShowRewardVideo(std::function<void()> i_CloseWithSuccessCallback,
                                                 std::function<void()> i_CloseWithFailCallback,
                                                 const std::string& i_PlacementName) {
    return eRewardVideoCallResult::AdsMediationNotInitialized;
  }
};

}  // namespace TovrinSDKSlim
