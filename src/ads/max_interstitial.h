#pragma once
// The MAX interstitial on the ad kit. A show raises open at once; the kit's displayed and hidden notifications come on
// its worker thread and reach the holder through the main-thread dispatcher (shown with the sound muted, then close
// with it restored); a display failure comes on the main thread and is raised directly. A fresh load follows every
// dismissal and display failure, and a show that finds nothing ready; the first load is the ads manager's.
#include <string>
#include <string_view>

#include "ads/ad_callbacks.h"
#include "ads/ads_utils.h"
#include "ads/max_kit_link.h"
#include "ads/mediation_network.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace TovrinSDKSlim {

class MAXInterstitial : public engine::Component, public IInterstitial {
 public:
  static constexpr std::string_view ClassName = "MAXInterstitial";

  std::string AndroidPlacementId = "interstitial_android";
  std::string IOSPlacementId = "interstitial_ios";
  int m_RetryAttempt = 0;  // 0 whenever an interstitial has loaded; nothing else reads it

  const std::string& PlatformPlacementId() const { return AndroidPlacementId; }
  static const std::string& AdUnitId();

  void Initialize() override;
  bool IsInterstitialAvailable() override;
  void ShowInterstitial(InterstitialEvents& i_InterstitialEvents, bool i_IsDummyAd) override;
  void LoadInterstitial() override;
  void SimulateShownSuccessAndClose() override;
  void SimulateFailedInterstitialLoad() override;

  // The kit's notifications (any thread but the display failure, which the kit delivers on the main thread).
  void OnInterstitialLoadedEvent(const std::string& i_AdUnitId);
  void OnInterstitialLoadFailedEvent(const std::string& i_AdUnitId, int i_ErrorCode) {}
  void OnInterstitialAdShowFailedEvent(const std::string& i_AdUnitId, int i_ErrorCode);
  void OnInterstitialAdShowSucceededEvent(const std::string& i_AdUnitId);
  void OnInterstitialAdClosedEvent(const std::string& i_AdUnitId);

  InterstitialEvents* StoredEvents() const { return m_InterstitialEventsDummy.Get(); }
  void Reflect(engine::Reflector& r) override;

 protected:
  void OnDestroy() override { m_Link.Close(); }

 private:
  Utils::StoredHolder<InterstitialEvents> m_InterstitialEventsDummy;
  // Read by the actions posted from the kit's threads, on the main thread, to know the wrapper is still there.
  engine::Ref<MAXInterstitial> m_Self{this};
  MaxKit::Link m_Link;
};

}  // namespace TovrinSDKSlim
