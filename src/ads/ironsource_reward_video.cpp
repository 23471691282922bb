/*
 * Relays reward video notifications to the stored events holder through tasks posted to the main
 * thread. The reward task sets m_IsRVSuccess, and the later close task reports that flag and
 * clears it.
 */
#include "ads/ironsource_reward_video.h"

#include "ads/ads_manager_base.h"

namespace TovrinSDKSlim {

// The reward is posted without a delay and the close with one, so listeners get OnSuccess and then
// OnClosed(true).
void IronSourceRewardVideo::SimulateShownSuccessAndClose() {
  m_RewardVideoEventsDummy.StoredOrNew(AdsManagerBase::RewardVideoEventsGlobal);
  RewardedVideoAdRewardedEvent(IronSourcePlacement("Simulated", "Simulated", 100));
  RewardedVideoAdClosedEvent();
}

void IronSourceRewardVideo::SimulateFailedRewardVideoLoad() {
  m_RewardVideoEventsDummy.StoredOrNew(AdsManagerBase::RewardVideoEventsGlobal);
  RewardedVideoAdShowFailedEvent(IronSourceError(100, "Simulated RewardVideo Error"));
}

void IronSourceRewardVideo::RewardedVideoAdOpenedEvent() {
  Utils::PostToMainThread([self = engine::Ref<IronSourceRewardVideo>(this)] {
    if (!self) return;
    Utils::MuteAllAudioSources();
    if (RewardVideoEvents* events = self->m_RewardVideoEventsDummy.Get()) events->OnOpened();
  });
}

void IronSourceRewardVideo::RewardedVideoAdRewardedEvent(const IronSourcePlacement& i_Placement) {
  Utils::PostToMainThread([self = engine::Ref<IronSourceRewardVideo>(this)] {
    if (!self) return;
    // Set even without a holder, and before OnSuccess, so the flag already holds while listeners
    // run.
    self->m_IsRVSuccess = true;
    if (RewardVideoEvents* events = self->m_RewardVideoEventsDummy.Get()) events->OnSuccess();
  });
}

void IronSourceRewardVideo::RewardedVideoAdClosedEvent() {
  Utils::PostToMainThread(
      [self = engine::Ref<IronSourceRewardVideo>(this)] {
        if (!self) return;
        if (RewardVideoEvents* events = self->m_RewardVideoEventsDummy.Get()) events->OnClosed(self->m_IsRVSuccess);
        // Cleared after being reported, or the next video closed early would also count as
        // rewarded.
        self->m_IsRVSuccess = false;
        Utils::UnMuteAllAudioSources();
      },
      k_CloseDelaySeconds);
}

void IronSourceRewardVideo::RewardedVideoAdShowFailedEvent(const IronSourceError& i_Error) {
  // i_Error is captured by copy because the caller's object may be gone when the task runs.
  Utils::PostToMainThread([self = engine::Ref<IronSourceRewardVideo>(this), i_Error] {
    if (!self) return;
    if (RewardVideoEvents* events = self->m_RewardVideoEventsDummy.Get())
      events->OnFailed(IAdNetworkError(i_Error.getErrorCode(), i_Error.getDescription()));
  });
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::IronSourceRewardVideo);
