/*
 * Passes banner requests to the ad kit and raises the matching events on the holder stored by the
 * last show. m_IsBannerRequested separates the first show, which also creates and sets up the
 * banner, from later ones that merely make it visible; DestroyBanner clears it so that the next
 * show creates again. Initialize has to run before a load failure reported by the kit can reach
 * the holder.
 */
#include "ads/max_banner.h"

#include "ads/ads_manager_base.h"
#include "core/game_settings.h"

namespace TovrinSDKSlim {

using engine::services::AdKit;

const std::string& MAXBanner::AdUnitId() {
  const auto& ads = GameSettings::Current().AdsMediation;
  return MaxKit::PlatformValue(ads.MAXBannerAdUnitIdAndroid, ads.MAXBannerAdUnitIdIOS);
}

void MAXBanner::Initialize() {
  m_Link.Listen(AdKit::Current().OnBannerAdLoadFailed, [this](const std::string& i_AdUnitId, int i_ErrorCode) {
    OnBannerAdLoadFailedEvent(i_AdUnitId, i_ErrorCode);
  });
}

void MAXBanner::ShowBanner(BannerEvents& i_BannerEvents) {
  m_BannerEventsDummy.Store(i_BannerEvents);
  if (!m_IsBannerRequested) {
    m_IsBannerRequested = true;
    AdKit& kit = AdKit::Current();
    const std::string& unit = AdUnitId();
    // Any banner the kit still has for this unit is dropped before a new one is created, since the
    // kit outlives the wrapper and its flag.
    kit.DestroyBanner(unit);
    kit.CreateBanner(unit);
    const float white[4] = {1, 1, 1, 1};
    kit.SetBannerBackgroundColor(unit, white);
    // The placement is fixed at creation: a later show with another PlacementId keeps the first
    // one until DestroyBanner. A PlacementId of "None" falls back to the wrapper's own field,
    // "banner_android" unless the data changes it.
    kit.SetBannerPlacement(unit,
                           i_BannerEvents.PlacementId == "None" ? AndroidPlacementId : i_BannerEvents.PlacementId);
  }
  ShowBanner();
}

void MAXBanner::ShowBanner() {
  AdKit::Current().ShowBanner(AdUnitId());
  if (BannerEvents* events = m_BannerEventsDummy.Get()) events->OnShown();
}

void MAXBanner::HideBanner() {
  AdKit::Current().HideBanner(AdUnitId());
  if (BannerEvents* events = m_BannerEventsDummy.Get()) events->OnHidden();
}

void MAXBanner::DestroyBanner() {
  AdKit::Current().DestroyBanner(AdUnitId());
  m_IsBannerRequested = false;
  // The holder hears destroyed and then hidden, even if no banner had been requested. It stays
  // stored afterwards.
  if (BannerEvents* events = m_BannerEventsDummy.Get()) {
    events->OnDestroyed();
    events->OnHidden();
  }
}

void MAXBanner::SimulateFailedBannerLoad() {
  // The holder is settled first because the failure handler raises nothing when none is stored.
  m_BannerEventsDummy.StoredOrNew(AdsManagerBase::BannerEventsGlobal);
  OnBannerAdLoadFailedEvent(AdUnitId(), 100);
}

void MAXBanner::OnBannerAdLoadFailedEvent(const std::string& i_AdUnitId, int i_ErrorCode) {
  if (BannerEvents* events = m_BannerEventsDummy.Get()) events->OnFailed(IAdNetworkError(i_ErrorCode, i_AdUnitId));
}

void MAXBanner::OnBannerAdPresented() {
  if (BannerEvents* events = m_BannerEventsDummy.Get()) events->OnShown();
}

void MAXBanner::OnBannerAdDismissed() {
  if (BannerEvents* events = m_BannerEventsDummy.Get()) events->OnHidden();
}

void MAXBanner::Reflect(engine::Reflector& r) {
  r.Field("m_IsBannerRequested", m_IsBannerRequested);
  r.Field("AndroidPlacementId", AndroidPlacementId);
  r.Field("IOSPlacementId", IOSPlacementId);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::MAXBanner);
