#pragma once
// The MAX banner on the ad kit: created once at the bottom centre on the first show (and again after a destroy), shown
// and hidden on request. The shown and hidden events follow the requests at once, without waiting for the kit; the
// kit's banner load failure (delivered on the main thread) becomes the failed event.
#include <string>
#include <string_view>

#include "ads/ad_callbacks.h"
#include "ads/ads_utils.h"
#include "ads/max_kit_link.h"
#include "ads/mediation_network.h"
#include "platform/engine/component.h"

namespace TovrinSDKSlim {

class MAXBanner : public engine::Component, public IBanner {
 public:
  static constexpr std::string_view ClassName = "MAXBanner";

  bool m_IsBannerRequested = false;
  std::string AndroidPlacementId = "banner_android";
  std::string IOSPlacementId = "banner_ios";

  const std::string& PlatformPlacementIds() const { return AndroidPlacementId; }
  // The ad unit of the platform the program runs on, from the game settings.
  static const std::string& AdUnitId();

  void Initialize() override;
  void ShowBanner(BannerEvents& i_BannerEvents) override;
  void ShowBanner();
  void HideBanner() override;
  void DestroyBanner() override;
  void SimulateFailedBannerLoad() override;
  void OnPause(bool i_Pause) override {}

  // The kit's notifications; nothing subscribes the presented and dismissed ones.
  void OnBannerAdLoadFailedEvent(const std::string& i_AdUnitId, int i_ErrorCode);
  void OnBannerAdPresented();
  void OnBannerAdDismissed();

  BannerEvents* StoredEvents() const { return m_BannerEventsDummy.Get(); }
  void Reflect(engine::Reflector& r) override;

 protected:
  void OnDestroy() override { m_Link.Close(); }

 private:
  Utils::StoredHolder<BannerEvents> m_BannerEventsDummy;
  MaxKit::Link m_Link;
};

}  // namespace TovrinSDKSlim
