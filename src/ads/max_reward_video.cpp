/*
 * Loads and shows rewarded ads through the ad kit and reports each outcome to the holder stored by
 * the last show. Displayed, reward, hidden and display failure are all posted to the main thread,
 * where the actions share m_IsRVSuccess: the reward sets it, and the close reports and clears it.
 * The close is posted with a delay so that a reward arriving slightly late still counts. Every
 * hidden ad and every display failure asks for the next load.
 */
#include "ads/max_reward_video.h"

#include "ads/ads_manager_base.h"
#include "core/game_settings.h"
#include "platform/engine/runtime.h"

namespace TovrinSDKSlim {

using engine::services::AdKit;

const std::string& MAXRewardVideo::AdUnitId() {
  const auto& ads = GameSettings::Current().AdsMediation;
  return MaxKit::PlatformValue(ads.MAXRewardVideoAdUnitIdAndroid, ads.MAXRewardVideoAdUnitIdIOS);
}

void MAXRewardVideo::Initialize() {
  AdKit& kit = AdKit::Current();
  m_Link.Listen(kit.OnRewardedAdLoaded, [this](const std::string& i_AdUnitId) { OnRewardedAdLoadedEvent(i_AdUnitId); });
  m_Link.Listen(kit.OnRewardedAdLoadFailed, [this](const std::string& i_AdUnitId, int i_ErrorCode) {
    OnRewardedAdLoadFailedEvent(i_AdUnitId, i_ErrorCode);
  });
  m_Link.Listen(kit.OnRewardedAdDisplayFailed, [this](const std::string& i_AdUnitId, int i_ErrorCode) {
    OnRewardedAdFailedToDisplayEvent(i_AdUnitId, i_ErrorCode);
  });
  m_Link.Listen(kit.OnRewardedAdDisplayed,
                [this](const std::string& i_AdUnitId) { OnRewardedAdDisplayedEvent(i_AdUnitId); });
  m_Link.Listen(kit.OnRewardedAdClicked,
                [this](const std::string& i_AdUnitId) { OnRewardedAdClickedEvent(i_AdUnitId); });
  m_Link.Listen(kit.OnRewardedAdHidden, [this](const std::string& i_AdUnitId) { OnRewardedAdHiddenEvent(i_AdUnitId); });
  m_Link.Listen(kit.OnRewardedAdReceivedReward,
                [this](const std::string& i_AdUnitId) { OnRewardedAdReceivedRewardEvent(i_AdUnitId); });
  // The first load is requested here, after all the listeners are added, so that its result finds
  // them in place.
  LoadRewardVideo();
}

bool MAXRewardVideo::IsRewardVideoAvailable() {
  return AdKit::Current().IsRewardedAdReady(AdUnitId());
}

void MAXRewardVideo::LoadRewardVideo() {
  AdKit::Current().LoadRewardedAd(AdUnitId());
}

// Kit operations belong on the main thread, while hidden notifications may come on a worker. On
// the main thread the load starts at once; otherwise it waits in the dispatcher's queue and is
// dropped if the wrapper is gone by then.
void MAXRewardVideo::loadFromAnyThread() {
  if (m_Link.OnMainThread())
    LoadRewardVideo();
  else
    Utils::PostToMainThread([self = m_Self] {
      if (self) self->LoadRewardVideo();
    });
}

// If nothing is ready outside the editor, the call stores the holder and ends with no event and no
// load, so a caller should ask IsRewardVideoAvailable first.
void MAXRewardVideo::ShowRewardVideo(RewardVideoEvents& i_RewardVideoEvents, bool i_IsDummyAd) {
  m_RewardVideoEventsDummy.Store(i_RewardVideoEvents);
  if (i_IsDummyAd) {
    // A dummy show takes the same path as a displayed ad, so it mutes the sound too. The sound
    // returns when a hidden or failed notification, real or simulated, follows.
    OnRewardedAdDisplayedEvent(AdUnitId());
    return;
  }
  // The placement goes as it is, "None" included.
  if (engine::Application::isEditor() || IsRewardVideoAvailable())
    AdKit::Current().ShowRewardedAd(AdUnitId(), i_RewardVideoEvents.PlacementId);
}

void MAXRewardVideo::SimulateShownSuccessAndClose() {
  m_RewardVideoEventsDummy.StoredOrNew(AdsManagerBase::RewardVideoEventsGlobal);
  // The reward goes first, so the holder hears OnSuccess and then OnClosed(true).
  OnRewardedAdReceivedRewardEvent(AdUnitId());
  OnRewardedAdHiddenEvent(AdUnitId());
}

void MAXRewardVideo::SimulateFailedRewardVideoLoad() {
  m_RewardVideoEventsDummy.StoredOrNew(AdsManagerBase::RewardVideoEventsGlobal);
  // With no reward recorded before, the holder hears OnFailed and later OnClosed(false).
  OnRewardedAdFailedToDisplayEvent(AdUnitId(), 100);
  OnRewardedAdHiddenEvent(AdUnitId());
}

void MAXRewardVideo::OnRewardedAdDisplayedEvent(const std::string& i_AdUnitId) {
  Utils::PostToMainThread([self = m_Self] {
    if (!self) return;
    Utils::MuteAllAudioSources();
    if (RewardVideoEvents* events = self->m_RewardVideoEventsDummy.Get()) events->OnOpened();
  });
}

void MAXRewardVideo::OnRewardedAdReceivedRewardEvent(const std::string& i_AdUnitId) {
  Utils::PostToMainThread([self = m_Self] {
    if (!self) return;
    // Set inside the posted action and not on the kit's thread, so the flag is written and read on
    // the main thread and needs no lock.
    self->m_IsRVSuccess = true;
    if (RewardVideoEvents* events = self->m_RewardVideoEventsDummy.Get()) events->OnSuccess();
  });
}

void MAXRewardVideo::OnRewardedAdHiddenEvent(const std::string& i_AdUnitId) {
  // Suppose hidden and then reward are queued before the same Update. The close moves to the
  // delayed list, the reward runs and sets the flag, and a later Update raises OnClosed(true).
  // Without the delay the holder would hear OnClosed(false), and the flag left at true would count
  // for the next ad.
  Utils::PostToMainThread(
      [self = m_Self] {
        if (!self) return;
        if (RewardVideoEvents* events = self->m_RewardVideoEventsDummy.Get()) events->OnClosed(self->m_IsRVSuccess);
        // Cleared after it is reported, so a following ad closed without a reward reports false.
        self->m_IsRVSuccess = false;
        Utils::UnMuteAllAudioSources();
      },
      k_CloseDelaySeconds);
  loadFromAnyThread();
}

void MAXRewardVideo::OnRewardedAdFailedToDisplayEvent(const std::string& i_AdUnitId, int i_ErrorCode) {
  // The ad unit is captured by value because the parameter is a reference that need not outlive
  // this call, while the action runs later.
  Utils::PostToMainThread([self = m_Self, i_AdUnitId, i_ErrorCode] {
    if (!self) return;
    if (RewardVideoEvents* events = self->m_RewardVideoEventsDummy.Get())
      events->OnFailed(IAdNetworkError(i_ErrorCode, i_AdUnitId));
    // A displayed or dummy ad may have muted the sound, and a failure need not be followed by a
    // close that would restore it.
    Utils::UnMuteAllAudioSources();
  });
  loadFromAnyThread();
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::MAXRewardVideo);
