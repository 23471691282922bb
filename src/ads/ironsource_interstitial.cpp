/*
 * Turns interstitial notifications into calls on the stored events holder. Opened and show-failed
 * reach it directly, while success and close are posted to the main thread, where they also mute
 * and unmute the game's audio.
 */
#include "ads/ironsource_interstitial.h"

#include "ads/ads_manager_base.h"

namespace TovrinSDKSlim {

// Both notifications are only posted here, so listeners need not have heard of them when this
// returns.
void IronSourceInterstitial::SimulateShownSuccessAndClose() {
  m_InterstitialEventsDummy.StoredOrNew(AdsManagerBase::InterstitialEventsGlobal);
  InterstitialAdShowSucceededEvent();
  InterstitialAdClosedEvent();
}

void IronSourceInterstitial::SimulateFailedInterstitialLoad() {
  m_InterstitialEventsDummy.StoredOrNew(AdsManagerBase::InterstitialEventsGlobal);
  InterstitialAdShowFailedEvent(IronSourceError(100, "Simulated Interstitial Error"));
}

void IronSourceInterstitial::InterstitialAdOpenedEvent() {
  if (InterstitialEvents* events = m_InterstitialEventsDummy.Get()) events->OnOpened();
}

void IronSourceInterstitial::InterstitialAdShowFailedEvent(const IronSourceError& i_Error) {
  if (InterstitialEvents* events = m_InterstitialEventsDummy.Get())
    events->OnShownFailed(IAdNetworkError(i_Error.getErrorCode(), i_Error.getDescription()));
}

void IronSourceInterstitial::InterstitialAdShowSucceededEvent() {
  // The task holds a Ref, not a bare pointer, because the component may be destroyed before it
  // runs.
  Utils::PostToMainThread([self = engine::Ref<IronSourceInterstitial>(this)] {
    if (!self) return;
    if (InterstitialEvents* events = self->m_InterstitialEventsDummy.Get()) events->OnShownSuccess();
    Utils::MuteAllAudioSources();
  });
}

// Sound is restored after OnClosed and even without a holder, matching the mute done on success.
void IronSourceInterstitial::InterstitialAdClosedEvent() {
  Utils::PostToMainThread([self = engine::Ref<IronSourceInterstitial>(this)] {
    if (!self) return;
    if (InterstitialEvents* events = self->m_InterstitialEventsDummy.Get()) events->OnClosed();
    Utils::UnMuteAllAudioSources();
  });
}

void IronSourceInterstitial::Reflect(engine::Reflector& r) {
  r.Field("AndroidPlacementId", AndroidPlacementId);
  r.Field("IOSPlacementId", IOSPlacementId);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::IronSourceInterstitial);
