/*
 * Turns banner requests into events on the holder passed to the last request. The pointer is
 * stored without ownership, so the holder must outlive this component's use of it.
 */
#include "ads/pallux_parts.h"

namespace TovrinSDKSlim {

void PalluxBanner::ShowBanner(BannerEvents& i_BannerEvents) {
  m_BannerEventsDummy = &i_BannerEvents;
  m_IsBannerRequested = true;
  m_BannerEventsDummy->OnShown();
}

// Shows again on the holder of the last request; before any request there is nobody to tell.
void PalluxBanner::ShowBanner() {
  if (m_BannerEventsDummy) m_BannerEventsDummy->OnShown();
}

// Hiding reports the banner as destroyed first and as hidden second, both on the same holder.
void PalluxBanner::HideBanner() {
  if (!m_BannerEventsDummy) return;
  m_BannerEventsDummy->OnDestroyed();
  m_BannerEventsDummy->OnHidden();
}

void PalluxBanner::BannerPresented() {
  if (m_BannerEventsDummy) m_BannerEventsDummy->OnShown();
}

void PalluxBanner::BannerDismissed() {
  if (m_BannerEventsDummy) m_BannerEventsDummy->OnHidden();
}

void PalluxBanner::Reflect(engine::Reflector& r) {
  r.Field("m_IsBannerRequested", m_IsBannerRequested);
  r.Field("AndroidPlacementId", AndroidPlacementId);
  r.Field("IOSPlacementId", IOSPlacementId);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::PalluxBanner);
ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::PalluxInterstitial);
ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::PalluxRewardVideo);
