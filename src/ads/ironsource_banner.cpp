/*
 * Turns banner notifications into calls on the stored BannerEvents holder, directly on the
 * caller's thread. Notifications that arrive while no holder is stored are dropped.
 */
#include "ads/ironsource_banner.h"

#include "ads/ads_manager_base.h"

namespace TovrinSDKSlim {

void IronSourceBanner::SimulateFailedBannerLoad() {
  // The holder must be set up before the event, which does nothing while Get() returns null. The
  // text given below is not what listeners receive, since IronSourceError answers a fixed
  // description.
  m_BannerEventsDummy.StoredOrNew(AdsManagerBase::BannerEventsGlobal);
  BannerAdLoadFailedEvent(IronSourceError(100, "Simulated Banner Error"));
}

void IronSourceBanner::BannerAdLoadFailedEvent(const IronSourceError& i_Error) {
  if (BannerEvents* events = m_BannerEventsDummy.Get())
    events->OnFailed(IAdNetworkError(i_Error.getErrorCode(), i_Error.getDescription()));
}

void IronSourceBanner::BannerAdScreenPresentedEvent() {
  if (BannerEvents* events = m_BannerEventsDummy.Get()) events->OnShown();
}

void IronSourceBanner::BannerAdScreenDismissedEvent() {
  if (BannerEvents* events = m_BannerEventsDummy.Get()) events->OnHidden();
}

// A destroyed banner is also reported as hidden, after OnDestroyed.
void IronSourceBanner::BannerAdDestroyedEvent() {
  if (BannerEvents* events = m_BannerEventsDummy.Get()) {
    events->OnDestroyed();
    events->OnHidden();
  }
}

void IronSourceBanner::Reflect(engine::Reflector& r) {
  r.Field("m_IsBannerRequested", m_IsBannerRequested);
  r.Field("AndroidPlacementId", AndroidPlacementId);
  r.Field("IOSPlacementId", IOSPlacementId);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::IronSourceBanner);
