/*
 * Stands in for a real ad display by turning ad-open events into visible screens and button
 * presses into simulated outcomes. While placeholders are enabled, AdsScreensDummy listens to the
 * manager's global open events and to its own buttons, and each press goes to whichever network is
 * active at that moment. It follows the dummy-ads switch at run time, adding or dropping those
 * listeners as the switch changes. Showing and hiding are split: AdsScreensDummy activates a
 * screen, and the separate AdsDummyScreenHideOnClick deactivates it.
 */
#include "ads/ads_screens_dummy.h"

#include "ads/ads_manager_base.h"
#include "ads/mediation_network.h"
#include "core/ads_mediation.h"
#include "core/game_config_base.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/type_registry.h"

namespace TovrinSDKSlim {

namespace {
// Returns a reference, so the restore in OnDestroy changes the live settings and not a copy.
AdsMediation& settings() {
  return GameConfigBase::CurrentBase().AdsMediation;
}

// Looked up on every press instead of cached, because the manager's accessor turns null once the
// network component is gone. Callers must handle null; the press then only logs a warning.
IMediationNetwork* activeNetwork() {
  AdsManagerBase* ads = AdsManagerBase::ExistingAs<AdsManagerBase>();
  IMediationNetwork* network = ads ? ads->MediationNetwork() : nullptr;
  if (!network) engine::Debug::LogWarning("AdsScreensDummy: no active mediation network to finish the placeholder ad");
  return network;
}
}  // namespace

bool AdsScreensDummy::IsAdsScreensDummyEnabled() const {
  return m_IsAdsScreensDummyEnabledEditor || settings().UseDummyAdsOnDevice();
}

void AdsScreensDummy::Awake() {
  // Remembered before this component reacts to any change, so OnDestroy can put back the value
  // found at wake.
  m_OriginalUseDummyAdsOnDeviceValue = settings().UseDummyAdsOnDevice();
  AdsMediation::OnUseDummyAdsOnDeviceFromTestSuiteChangeEvent.Add(this, &AdsScreensDummy::onUseDummyAdsOnDeviceChanged);
  registerListeners();
}

void AdsScreensDummy::OnDestroy() {
  // Unsubscribing comes before the restore below, so setting the switch back cannot call into an
  // object that is being destroyed.
  AdsMediation::OnUseDummyAdsOnDeviceFromTestSuiteChangeEvent.Remove(this,
                                                                     &AdsScreensDummy::onUseDummyAdsOnDeviceChanged);
  unregisterListeners();
  // A switch flipped from the debug panel lasts one run.
  settings().SetForceUseDummyAdsOnDevice(m_OriginalUseDummyAdsOnDeviceValue);
}

void AdsScreensDummy::registerListeners() {
  // Both wake and the switch event lead here; the flag keeps one set of listeners however often
  // that happens.
  if (m_Registered || !IsAdsScreensDummyEnabled()) return;
  m_Registered = true;
  AdsManagerBase::InterstitialEventsGlobal.OpenEvent.Add(this, &AdsScreensDummy::OnInterstitialOpened);
  AdsManagerBase::RewardVideoEventsGlobal.OpenEvent.Add(this, &AdsScreensDummy::OnRewardVideoOpened);
  // Button references may be empty; an ad type without its button simply has no such way to
  // finish.
  if (auto* b = InterstitialScreenCloseButton.Get())
    b->onClick().Add(this, &AdsScreensDummy::onInterstitialCloseClicked);
  if (auto* b = RewardVideoScreenCloseButton.Get()) b->onClick().Add(this, &AdsScreensDummy::onRewardVideoCloseClicked);
  if (auto* b = RewardVideoScreenFailButton.Get()) b->onClick().Add(this, &AdsScreensDummy::onRewardVideoFailClicked);
}

void AdsScreensDummy::unregisterListeners() {
  // Tests the flag and not the enabled state, since the switch may already be off when the
  // listeners still have to be removed.
  if (!m_Registered) return;
  m_Registered = false;
  AdsManagerBase::InterstitialEventsGlobal.OpenEvent.Remove(this, &AdsScreensDummy::OnInterstitialOpened);
  AdsManagerBase::RewardVideoEventsGlobal.OpenEvent.Remove(this, &AdsScreensDummy::OnRewardVideoOpened);
  if (auto* b = InterstitialScreenCloseButton.Get())
    b->onClick().Remove(this, &AdsScreensDummy::onInterstitialCloseClicked);
  if (auto* b = RewardVideoScreenCloseButton.Get())
    b->onClick().Remove(this, &AdsScreensDummy::onRewardVideoCloseClicked);
  if (auto* b = RewardVideoScreenFailButton.Get())
    b->onClick().Remove(this, &AdsScreensDummy::onRewardVideoFailClicked);
}

void AdsScreensDummy::onUseDummyAdsOnDeviceChanged(bool i_IsDummyAds) {
  // Dropping everything first lets a repeated "on" start from a clean set instead of adding to the
  // old one.
  unregisterListeners();
  if (i_IsDummyAds) registerListeners();
}

void AdsScreensDummy::OnInterstitialOpened(const std::string&) {
  if (auto* screen = InterstitialScreen.Get()) screen->SetActive(true);
}

void AdsScreensDummy::OnRewardVideoOpened(const std::string&) {
  if (auto* screen = RewardVideoScreen.Get()) screen->SetActive(true);
}

void AdsScreensDummy::onInterstitialCloseClicked() {
  // Only reports the outcome to the network. The interstitial part may be missing as well as the
  // network, so both are checked.
  if (IMediationNetwork* n = activeNetwork())
    if (IInterstitial* part = n->Interstitial()) part->SimulateShownSuccessAndClose();
}

void AdsScreensDummy::onRewardVideoCloseClicked() {
  if (IMediationNetwork* n = activeNetwork())
    if (IRewardVideo* part = n->RewardVideo()) part->SimulateShownSuccessAndClose();
}

void AdsScreensDummy::onRewardVideoFailClicked() {
  if (IMediationNetwork* n = activeNetwork())
    if (IRewardVideo* part = n->RewardVideo()) part->SimulateFailedRewardVideoLoad();
}

void AdsScreensDummy::Reflect(engine::Reflector& r) {
  r.Field("InterstitialScreen", InterstitialScreen);
  r.Field("RewardVideoScreen", RewardVideoScreen);
  r.Field("InterstitialScreenCloseButton", InterstitialScreenCloseButton);
  r.Field("RewardVideoScreenCloseButton", RewardVideoScreenCloseButton);
  r.Field("RewardVideoScreenFailButton", RewardVideoScreenFailButton);
  r.Field("m_IsAdsScreensDummyEnabledEditor", m_IsAdsScreensDummyEnabledEditor);
}

void AdsDummyScreenHideOnClick::Awake() {
  if (auto* b = Button.Get()) b->onClick().Add(this, &AdsDummyScreenHideOnClick::hide);
}

void AdsDummyScreenHideOnClick::OnDestroy() {
  // Mirrors Awake: the button can outlive this component and must not keep a handler to it.
  if (auto* b = Button.Get()) b->onClick().Remove(this, &AdsDummyScreenHideOnClick::hide);
}

// Touches only the screen, so it does not matter whether it runs before or after the handler that
// finishes the ad.
void AdsDummyScreenHideOnClick::hide() {
  if (auto* screen = Screen.Get()) screen->SetActive(false);
}

void AdsDummyScreenHideOnClick::Reflect(engine::Reflector& r) {
  r.Field("Button", Button);
  r.Field("Screen", Screen);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::AdsScreensDummy);
ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::AdsDummyScreenHideOnClick);
