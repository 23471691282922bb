/*
 * Shows interstitials through the ad kit and turns the kit's notifications into events on one
 * stored holder. ShowInterstitial stores the holder before anything else, because the
 * notifications carry just an ad unit and the handlers look the holder up themselves. Shown and
 * closed are posted to the main thread, and each posted action looks the holder up when it runs,
 * so a show made in between changes who hears it. Initialize must come first, or the kit's answers
 * reach nobody.
 */
#include "ads/max_interstitial.h"

#include "ads/ads_manager_base.h"
#include "core/game_settings.h"
#include "platform/engine/runtime.h"

namespace TovrinSDKSlim {

using engine::services::AdKit;

const std::string& MAXInterstitial::AdUnitId() {
  const auto& ads = GameSettings::Current().AdsMediation;
  return MaxKit::PlatformValue(ads.MAXInterstitialAdUnitIdAndroid, ads.MAXInterstitialAdUnitIdIOS);
}

void MAXInterstitial::Initialize() {
  AdKit& kit = AdKit::Current();
  m_Link.Listen(kit.OnInterstitialLoaded,
                [this](const std::string& i_AdUnitId) { OnInterstitialLoadedEvent(i_AdUnitId); });
  m_Link.Listen(kit.OnInterstitialLoadFailed, [this](const std::string& i_AdUnitId, int i_ErrorCode) {
    OnInterstitialLoadFailedEvent(i_AdUnitId, i_ErrorCode);
  });
  m_Link.Listen(kit.OnInterstitialDisplayFailed, [this](const std::string& i_AdUnitId, int i_ErrorCode) {
    OnInterstitialAdShowFailedEvent(i_AdUnitId, i_ErrorCode);
  });
  m_Link.Listen(kit.OnInterstitialDisplayed,
                [this](const std::string& i_AdUnitId) { OnInterstitialAdShowSucceededEvent(i_AdUnitId); });
  m_Link.Listen(kit.OnInterstitialHidden,
                [this](const std::string& i_AdUnitId) { OnInterstitialAdClosedEvent(i_AdUnitId); });
}

bool MAXInterstitial::IsInterstitialAvailable() {
  return AdKit::Current().IsInterstitialReady(AdUnitId());
}

void MAXInterstitial::LoadInterstitial() {
  AdKit::Current().LoadInterstitial(AdUnitId());
}

void MAXInterstitial::ShowInterstitial(InterstitialEvents& i_InterstitialEvents, bool i_IsDummyAd) {
  m_InterstitialEventsDummy.Store(i_InterstitialEvents);
  // A dummy show reports open and leaves the kit alone; shown and closed then come only if
  // something such as SimulateShownSuccessAndClose raises them.
  if (i_IsDummyAd) {
    i_InterstitialEvents.OnOpened();
    return;
  }
  // The editor skips the readiness test. Elsewhere a show with nothing ready raises no event and
  // only asks for a load; when that load arrives it is not shown by itself, so the caller has to
  // ask again.
  if (engine::Application::isEditor() || IsInterstitialAvailable()) {
    AdKit::Current().ShowInterstitial(
        AdUnitId(), i_InterstitialEvents.PlacementId == "None" ? AndroidPlacementId : i_InterstitialEvents.PlacementId);
    i_InterstitialEvents.OnOpened();
  } else {
    LoadInterstitial();
  }
}

void MAXInterstitial::SimulateShownSuccessAndClose() {
  m_InterstitialEventsDummy.StoredOrNew(AdsManagerBase::InterstitialEventsGlobal);
  // Shown is posted before closed, so the holder hears them in the order of a real ad.
  OnInterstitialAdShowSucceededEvent(AdUnitId());
  OnInterstitialAdClosedEvent(AdUnitId());
}

void MAXInterstitial::SimulateFailedInterstitialLoad() {
  m_InterstitialEventsDummy.StoredOrNew(AdsManagerBase::InterstitialEventsGlobal);
  OnInterstitialLoadFailedEvent(AdUnitId(), 100);
}

void MAXInterstitial::OnInterstitialLoadedEvent(const std::string& i_AdUnitId) {
  m_RetryAttempt = 0;
}

// Raises the event without posting, which relies on the kit delivering this notification on the
// main thread. The load comes after the event, so a listener runs before the replacement is
// requested.
void MAXInterstitial::OnInterstitialAdShowFailedEvent(const std::string& i_AdUnitId, int i_ErrorCode) {
  if (InterstitialEvents* events = m_InterstitialEventsDummy.Get())
    events->OnShownFailed(IAdNetworkError(i_ErrorCode, i_AdUnitId));
  LoadInterstitial();
}

void MAXInterstitial::OnInterstitialAdShowSucceededEvent(const std::string& i_AdUnitId) {
  // The action carries m_Self instead of this, since the wrapper may be destroyed between the post
  // and the run; the link's lock does not cover posted work.
  Utils::PostToMainThread([self = m_Self] {
    if (!self) return;
    if (InterstitialEvents* events = self->m_InterstitialEventsDummy.Get()) events->OnShownSuccess();
    Utils::MuteAllAudioSources();
  });
}

void MAXInterstitial::OnInterstitialAdClosedEvent(const std::string& i_AdUnitId) {
  // The kit takes its operations on the main thread only: from its worker, the fresh load goes first in the queue.
  if (m_Link.OnMainThread())
    LoadInterstitial();
  else
    Utils::PostToMainThread([self = m_Self] {
      if (self) self->LoadInterstitial();
    });
  // Posted after the load above, so by the time a listener hears OnClosed the next interstitial
  // has already been asked for, whichever thread the notification came on.
  Utils::PostToMainThread([self = m_Self] {
    if (!self) return;
    if (InterstitialEvents* events = self->m_InterstitialEventsDummy.Get()) events->OnClosed();
    Utils::UnMuteAllAudioSources();
  });
}

void MAXInterstitial::Reflect(engine::Reflector& r) {
  r.Field("AndroidPlacementId", AndroidPlacementId);
  r.Field("IOSPlacementId", IOSPlacementId);
  r.Field("m_RetryAttempt", m_RetryAttempt);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::MAXInterstitial);
