#pragma once
// The ironSource rewarded video: the adapter's shape with the kit absent. Requests do nothing and nothing is ever
// available; the kit's notifications (reached here only through the simulations) reach the stored holder through the
// main-thread dispatcher, the close 0.05 s of real time later, so a reward reported up to then comes first.
#include <string_view>

#include "ads/ad_callbacks.h"
#include "ads/ads_utils.h"
#include "ads/ironsource_records.h"
#include "ads/mediation_network.h"
#include "platform/engine/component.h"

namespace TovrinSDKSlim {

class IronSourceRewardVideo : public engine::Component, public IRewardVideo {
 public:
  static constexpr std::string_view ClassName = "IronSourceRewardVideo";
  static constexpr float k_CloseDelaySeconds = 0.05f;

  void Initialize() override {}
  bool IsRewardVideoAvailable() override { return false; }
  void ShowRewardVideo(RewardVideoEvents& i_RewardVideoEvents, bool i_IsDummyAd) override {}
  void SimulateShownSuccessAndClose() override;
  void SimulateFailedRewardVideoLoad() override;

  // The kit's notifications.
  void RewardedVideoAdReadyEvent() {}
  void RewardedVideoAdOpenedEvent();
  void RewardedVideoAdRewardedEvent(const IronSourcePlacement& i_Placement);
  void RewardedVideoAdClosedEvent();
  void RewardedVideoAdShowFailedEvent(const IronSourceError& i_Error);

  bool IsRVSuccess() const { return m_IsRVSuccess; }
  RewardVideoEvents* StoredEvents() const { return m_RewardVideoEventsDummy.Get(); }

 private:
  Utils::StoredHolder<RewardVideoEvents> m_RewardVideoEventsDummy;
  bool m_IsRVSuccess = false;
};

}  // namespace TovrinSDKSlim
