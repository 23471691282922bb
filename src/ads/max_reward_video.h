#pragma once
// The MAX rewarded video on the ad kit. Every notification that reaches the holder goes through the main-thread
// dispatcher: open with the sound muted, success when the reward is received, and the close 0.05 s of real time after
// the dismissal, so a reward the kit reports up to then is handled first and the close tells it. A rewarded video is
// loaded at start-up and again after each dismissal or display failure; a failed load is not retried.
#include <string>
#include <string_view>

#include "ads/ad_callbacks.h"
#include "ads/ads_utils.h"
#include "ads/max_kit_link.h"
#include "ads/mediation_network.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace TovrinSDKSlim {

class MAXRewardVideo : public engine::Component, public IRewardVideo {
 public:
  static constexpr std::string_view ClassName = "MAXRewardVideo";
  static constexpr float k_CloseDelaySeconds = 0.05f;

  static const std::string& AdUnitId();

  void Initialize() override;
  bool IsRewardVideoAvailable() override;
  void ShowRewardVideo(RewardVideoEvents& i_RewardVideoEvents, bool i_IsDummyAd) override;
  void LoadRewardVideo();
  void SimulateShownSuccessAndClose() override;
  void SimulateFailedRewardVideoLoad() override;

  // The kit's notifications (any thread).
  void OnRewardedAdLoadedEvent(const std::string& i_AdUnitId) {}
  void OnRewardedAdLoadFailedEvent(const std::string& i_AdUnitId, int i_ErrorCode) {}
  void OnRewardedAdFailedToDisplayEvent(const std::string& i_AdUnitId, int i_ErrorCode);
  void OnRewardedAdDisplayedEvent(const std::string& i_AdUnitId);
  void OnRewardedAdClickedEvent(const std::string& i_AdUnitId) {}
  void OnRewardedAdHiddenEvent(const std::string& i_AdUnitId);
  void OnRewardedAdReceivedRewardEvent(const std::string& i_AdUnitId);

  bool IsRVSuccess() const { return m_IsRVSuccess; }
  RewardVideoEvents* StoredEvents() const { return m_RewardVideoEventsDummy.Get(); }

 protected:
  void OnDestroy() override { m_Link.Close(); }

 private:
  // The kit takes its operations on the main thread only: from its worker, the load is posted behind what was posted.
  void loadFromAnyThread();

  Utils::StoredHolder<RewardVideoEvents> m_RewardVideoEventsDummy;
  bool m_IsRVSuccess = false;  // main thread only
  engine::Ref<MAXRewardVideo> m_Self{this};
  MaxKit::Link m_Link;
};

}  // namespace TovrinSDKSlim
