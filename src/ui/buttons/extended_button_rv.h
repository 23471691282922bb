#pragma once
// A button that shows a rewarded video, tappable only while one is loaded. From its set-up (or the end of its fade
// delay) until its reset it follows the ads' availability announcement.
#include <functional>
#include <string>

#include "platform/engine/event.h"
#include "ui/buttons/extended_button_fade_anim.h"
#include "ui/buttons/reward_video_ads.h"

namespace TovrinSDKSlim::UI {

class ExtendedButton_RV : public ExtendedButton_FadeAnim {
 public:
  using ResultAction = std::function<void(eRewardVideoCallResult)>;

  void Setup(ResultAction i_RewardVideoCallResult, Action i_CloseWithSuccessCallback, Action i_CloseWithFailCallback,
             const std::string& i_PlacementID);
  void Setup(const TweenData& i_TweenData, ResultAction i_RewardVideoCallResult, Action i_CloseWithSuccessCallback,
             Action i_CloseWithFailCallback, const std::string& i_PlacementID);
  void ResetState() override;

 protected:
  void OnFadeAnimDelayCallback() override;
  virtual void onRewardVideoAvailabilityChange(bool i_Value);

 private:
  void sharedSetup(bool i_TrackNow, ResultAction i_RewardVideoCallResult, Action i_CloseWithSuccessCallback,
                   Action i_CloseWithFailCallback, const std::string& i_PlacementID);
  void startTracking();

  // Held from the set-up to the reset, not per enabling: the reset runs when the button is hidden anyway.
  engine::Subscriptions m_Availability;
};

}  // namespace TovrinSDKSlim::UI
