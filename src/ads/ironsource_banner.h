#pragma once
// The ironSource banner: the adapter's shape with the kit absent. Requests do nothing; the kit's notifications
// (reached here only through SimulateFailedBannerLoad) become the stored holder's events.
#include <string>
#include <string_view>

#include "ads/ad_callbacks.h"
#include "ads/ads_utils.h"
#include "ads/ironsource_records.h"
#include "ads/mediation_network.h"
#include "platform/engine/component.h"

namespace TovrinSDKSlim {

class IronSourceBanner : public engine::Component, public IBanner {
 public:
  static constexpr std::string_view ClassName = "IronSourceBanner";

  bool m_IsBannerRequested = false;
  std::string AndroidPlacementId = "banner_android";
  std::string IOSPlacementId = "banner_ios";

  void Initialize() override {}
  void ShowBanner(BannerEvents& i_BannerEvents) override {}
  void ShowBanner() {}
  void HideBanner() override {}
  void DestroyBanner() override {}
  void SimulateFailedBannerLoad() override;
  void OnPause(bool i_Pause) override {}

  // The kit's notifications.
  void BannerAdLoadFailedEvent(const IronSourceError& i_Error);
  void BannerAdScreenPresentedEvent();
  void BannerAdScreenDismissedEvent();
  void BannerAdDestroyedEvent();

  BannerEvents* StoredEvents() const { return m_BannerEventsDummy.Get(); }
  void Reflect(engine::Reflector& r) override;

 private:
  Utils::StoredHolder<BannerEvents> m_BannerEventsDummy;
};

}  // namespace TovrinSDKSlim
