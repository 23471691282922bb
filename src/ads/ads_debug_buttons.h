#pragma once
// The hidden panel of ad test buttons. It starts switched off (outside the editor) and opens on a run of taps on an
// invisible area (six by default, no pause longer than 2 s of real time between two), only while the remote
// "IsTestSuiteEnabled" allows it. Its buttons drive the ads manager and the active network's simulated failures, and
// one flips the dummy-ads switch for this run.
//
// The panel's object must be active in the scene so that it wakes, binds its buttons (the tap area among them, which
// lies outside the panel) and then hides itself.
#include <string>

#include "platform/canvas/button.h"
#include "platform/canvas/text.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace TovrinSDKSlim {

class AdsDebugButtons : public engine::Component {
 public:
  int ClickCounterDefault = 6;
  float AllowedLastClickDeltaTime = 2.0f;  // seconds of real time
  int ClickCounter = -1;                   // taps still needed
  std::string m_ForceDummyAdsFormat;       // the label's first text, "{0}" where the switch goes
  engine::Ref<engine::canvas::Text> ForceDummyAds;
  float m_TimeFromLastClick = -1;  // real time of the last counted tap; -1: none yet

  // The buttons each operation below is bound to; any may be missing.
  engine::Ref<engine::canvas::Button> TryOpenTestSuiteButton;  // the invisible tap area
  engine::Ref<engine::canvas::Button> CloseButton;
  engine::Ref<engine::canvas::Button> ShowMediationDebugPanelButton;
  engine::Ref<engine::canvas::Button> ToggleForceDummyAdsButton;  // writes into ForceDummyAds
  engine::Ref<engine::canvas::Button> TestShowBannerButton;
  engine::Ref<engine::canvas::Button> TestFailBannerButton;
  engine::Ref<engine::canvas::Button> TestHideBannerButton;
  engine::Ref<engine::canvas::Button> TestDestroyBannerButton;
  engine::Ref<engine::canvas::Button> TestLoadInterstitialButton;
  engine::Ref<engine::canvas::Button> TestShowInterstitialButton;
  engine::Ref<engine::canvas::Button> TestFailInterstitialButton;
  engine::Ref<engine::canvas::Button> TestShowRewardVideoButton;
  engine::Ref<engine::canvas::Button> TestFailShowRewardVideoButton;

  void TryOpenTestSuiteClicked();
  void Close();
  void ShowMediationDebugPanel();
  void ToggleForceDummyAds(engine::canvas::Text* i_Text);
  void TestShowBanner();
  void TestFailBanner();
  void TestHideBanner();
  void TestDestroyBanner();
  void TestLoadInterstitial();
  void TestShowInterstitial();
  void TestFailInterstitial();
  void TestShowRewardVideo();
  void TestFailShowRewardVideo();

  bool IsOpen() const;
  // The label's text for a switch value: the format with "True" or "False" in place of every "{0}".
  static std::string FormatSwitch(const std::string& i_Format, bool i_Value);

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void open();
  void writeSwitch(engine::canvas::Text* i_Text) const;
  void onToggleForceDummyAdsClicked() { ToggleForceDummyAds(ForceDummyAds.Get()); }
  template <class F>
  void forEachBinding(F&& f);
};

}  // namespace TovrinSDKSlim
