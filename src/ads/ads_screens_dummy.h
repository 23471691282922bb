#pragma once
// Full-screen placeholders for interstitials and rewarded videos while dummy ads are on (a debug build or the
// editor only). The manager hands every request to the network as a dummy one, the wrapper raises only the open
// event, this shows the matching screen, and its buttons finish the ad through the wrapper's simulated outcomes, so
// the caller hears exactly what a real ad would tell it.
#include <string>

#include "platform/canvas/button.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace TovrinSDKSlim {

class AdsScreensDummy : public engine::Component {
 public:
  engine::Ref<engine::GameObject> InterstitialScreen;
  engine::Ref<engine::GameObject> RewardVideoScreen;
  engine::Ref<engine::canvas::Button> InterstitialScreenCloseButton;
  engine::Ref<engine::canvas::Button> RewardVideoScreenCloseButton;  // watched to the end
  engine::Ref<engine::canvas::Button> RewardVideoScreenFailButton;

  // Placeholders whatever the dummy switch says (a scene made for trying the ad flow).
  bool m_IsAdsScreensDummyEnabledEditor = false;

  bool IsAdsScreensDummyEnabled() const;
  bool IsRegistered() const { return m_Registered; }
  bool OriginalUseDummyAdsOnDeviceValue() const { return m_OriginalUseDummyAdsOnDeviceValue; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void registerListeners();
  void unregisterListeners();
  void onUseDummyAdsOnDeviceChanged(bool i_IsDummyAds);
  void OnInterstitialOpened(const std::string& i_Placement);
  void OnRewardVideoOpened(const std::string& i_Placement);
  void onInterstitialCloseClicked();
  void onRewardVideoCloseClicked();
  void onRewardVideoFailClicked();

  bool m_OriginalUseDummyAdsOnDeviceValue = false;
  bool m_Registered = false;
};

// The placeholder screens' own button set-up: a press hides the screen it sits on (the placeholder component only
// ever shows them). Bound at wake, which comes when its screen is first shown.
class AdsDummyScreenHideOnClick : public engine::Component {
 public:
  engine::Ref<engine::canvas::Button> Button;
  engine::Ref<engine::GameObject> Screen;

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void hide();
};

}  // namespace TovrinSDKSlim
