#pragma once
// The ironSource interstitial: the adapter's shape with the kit absent. Requests do nothing and nothing is ever
// available; the kit's notifications (reached here only through the simulations) become the stored holder's events,
// the displayed and closed ones through the main-thread dispatcher, as the kit would deliver them on its own thread.
#include <string>
#include <string_view>

#include "ads/ad_callbacks.h"
#include "ads/ads_utils.h"
#include "ads/ironsource_records.h"
#include "ads/mediation_network.h"
#include "platform/engine/component.h"

namespace TovrinSDKSlim {

class IronSourceInterstitial : public engine::Component, public IInterstitial {
 public:
  static constexpr std::string_view ClassName = "IronSourceInterstitial";

  std::string AndroidPlacementId = "interstitial_android";
  std::string IOSPlacementId = "interstitial_ios";

  void Initialize() override {}
  bool IsInterstitialAvailable() override { return false; }
  void ShowInterstitial(InterstitialEvents& i_InterstitialEvents, bool i_IsDummyAd) override {}
  void LoadInterstitial() override {}
  void SimulateShownSuccessAndClose() override;
  void SimulateFailedInterstitialLoad() override;

  // The kit's notifications.
  void InterstitialAdReadyEvent() {}
  void InterstitialAdLoadFailedEvent(const IronSourceError& i_Error) {}
  void InterstitialAdOpenedEvent();
  void InterstitialAdShowFailedEvent(const IronSourceError& i_Error);
  void InterstitialAdShowSucceededEvent();
  void InterstitialAdClosedEvent();

  InterstitialEvents* StoredEvents() const { return m_InterstitialEventsDummy.Get(); }
  void Reflect(engine::Reflector& r) override;

 private:
  Utils::StoredHolder<InterstitialEvents> m_InterstitialEventsDummy;
};

}  // namespace TovrinSDKSlim
