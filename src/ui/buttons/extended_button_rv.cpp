/*
 * Turns a tap into a rewarded video and the video's outcome into the button's next state. Both
 * Setup forms end in sharedSetup, which adds the click callback; a video closed with success
 * resets the button, one closed with failure leaves it set up for another try.
 */
#include "ui/buttons/extended_button_rv.h"

namespace TovrinSDKSlim::UI {

void ExtendedButton_RV::Setup(ResultAction i_RewardVideoCallResult, Action i_CloseWithSuccessCallback,
                              Action i_CloseWithFailCallback, const std::string& i_PlacementID) {
  if (m_IsSetup) return;
  sharedSetup(true, std::move(i_RewardVideoCallResult), std::move(i_CloseWithSuccessCallback),
              std::move(i_CloseWithFailCallback), i_PlacementID);
}

void ExtendedButton_RV::Setup(const TweenData& i_TweenData, ResultAction i_RewardVideoCallResult,
                              Action i_CloseWithSuccessCallback, Action i_CloseWithFailCallback,
                              const std::string& i_PlacementID) {
  // Checked here as well as in the base Setup, which would return quietly while sharedSetup went
  // on to add a second click callback.
  if (m_IsSetup) return;
  ExtendedButton_FadeAnim::Setup(i_TweenData);
  sharedSetup(false, std::move(i_RewardVideoCallResult), std::move(i_CloseWithSuccessCallback),
              std::move(i_CloseWithFailCallback), i_PlacementID);
}

void ExtendedButton_RV::sharedSetup(bool i_TrackNow, ResultAction i_RewardVideoCallResult,
                                    Action i_CloseWithSuccessCallback, Action i_CloseWithFailCallback,
                                    const std::string& i_PlacementID) {
  m_IsSetup = true;
  if (i_TrackNow) startTracking();
  // The video may outlast the button: the caller's callback runs either way, but the button is
  // touched only if it still exists.
  engine::Ref<ExtendedButton_RV> self = this;
  auto success = [self, cb = std::move(i_CloseWithSuccessCallback)] {
    if (cb) cb();
    if (self) self->ResetState();
  };
  auto fail = [self, cb = std::move(i_CloseWithFailCallback)] {
    if (cb) cb();
    if (self) self->SetInteractable(RewardVideoAds::IsRewardVideoLoaded());
  };
  onClick().AddCallback([this, success, fail, result = std::move(i_RewardVideoCallResult), i_PlacementID] {
    eRewardVideoCallResult r = RewardVideoAds::ShowRewardVideo(success, fail, i_PlacementID);
    if (result) result(r);
    SetInteractable(false);
  });
}

void ExtendedButton_RV::startTracking() {
  // Clearing first leaves a single subscription; the direct query then covers any announcement
  // made before it.
  m_Availability.Clear();
  m_Availability.Add(AdsManagerBase::OnRewardVideoAvailabilityChange, this,
                     &ExtendedButton_RV::onRewardVideoAvailabilityChange);
  SetInteractable(RewardVideoAds::IsRewardVideoLoaded());
}

void ExtendedButton_RV::OnFadeAnimDelayCallback() {
  startTracking();
}

void ExtendedButton_RV::onRewardVideoAvailabilityChange(bool i_Value) {
  SetInteractable(i_Value);
}

void ExtendedButton_RV::ResetState() {
  // Completing the delay tween in the base reset calls startTracking, so the subscription must be
  // cleared afterwards or the hidden button would go on following availability.
  ExtendedButton_FadeAnim::ResetState();
  m_Availability.Clear();
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::ExtendedButton_RV);
