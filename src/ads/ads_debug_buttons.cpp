/*
 * Opens a panel of ad test buttons after a run of quick taps and passes each button's click to the
 * ads manager or straight to the active network. One binding list serves both wake and
 * destruction. The show, hide and load tests go through the manager and so meet its checks, while
 * the simulated failures reach the network's parts directly. The manager, the network and its
 * parts are looked up at each click, and a missing one makes the click do nothing. The dummy-ads
 * label is always rewritten from the setting itself, through a format kept from its first text.
 */
#include "ads/ads_debug_buttons.h"

#include "ads/ads_manager_base.h"
#include "ads/mediation_network.h"
#include "analytics/analytics_manager_base.h"
#include "core/ads_mediation.h"
#include "core/game_config_base.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/type_registry.h"
#include "remote/firebase_remote_config_base.h"

namespace TovrinSDKSlim {

namespace {
AdsMediation& settings() {
  return GameConfigBase::CurrentBase().AdsMediation;
}
AdsManagerBase* ads() {
  return AdsManagerBase::ExistingAs<AdsManagerBase>();
}
IMediationNetwork* network() {
  AdsManagerBase* manager = ads();
  return manager ? manager->MediationNetwork() : nullptr;
}
}  // namespace

// The single list of button and handler pairs. Awake and OnDestroy both walk it, so a pair added
// here is bound and unbound alike; binding a button elsewhere would need its own removal.
template <class F>
void AdsDebugButtons::forEachBinding(F&& f) {
  f(TryOpenTestSuiteButton, &AdsDebugButtons::TryOpenTestSuiteClicked);
  f(CloseButton, &AdsDebugButtons::Close);
  f(ShowMediationDebugPanelButton, &AdsDebugButtons::ShowMediationDebugPanel);
  f(ToggleForceDummyAdsButton, &AdsDebugButtons::onToggleForceDummyAdsClicked);
  f(TestShowBannerButton, &AdsDebugButtons::TestShowBanner);
  f(TestFailBannerButton, &AdsDebugButtons::TestFailBanner);
  f(TestHideBannerButton, &AdsDebugButtons::TestHideBanner);
  f(TestDestroyBannerButton, &AdsDebugButtons::TestDestroyBanner);
  f(TestLoadInterstitialButton, &AdsDebugButtons::TestLoadInterstitial);
  f(TestShowInterstitialButton, &AdsDebugButtons::TestShowInterstitial);
  f(TestFailInterstitialButton, &AdsDebugButtons::TestFailInterstitial);
  f(TestShowRewardVideoButton, &AdsDebugButtons::TestShowRewardVideo);
  f(TestFailShowRewardVideoButton, &AdsDebugButtons::TestFailShowRewardVideo);
}

void AdsDebugButtons::Awake() {
  // Bound at wake rather than on enable: the tap area must keep working while the panel is switched off.
  forEachBinding([this](engine::Ref<engine::canvas::Button>& b, void (AdsDebugButtons::*m)()) {
    if (b) b->onClick().Add(this, m);
  });
  // Taken before the label is first rewritten here: afterwards its "{0}" is gone and the text
  // could no longer serve as a format. A format that is already filled in wins.
  if (ForceDummyAds && m_ForceDummyAdsFormat.empty()) m_ForceDummyAdsFormat = ForceDummyAds->text();
  // Comes last, once the buttons are bound and the format is kept.
  if (!engine::Application::isEditor()) gameObject().SetActive(false);
}

void AdsDebugButtons::OnDestroy() {
  forEachBinding([this](engine::Ref<engine::canvas::Button>& b, void (AdsDebugButtons::*m)()) {
    if (b) b->onClick().Remove(this, m);
  });
}

void AdsDebugButtons::OnEnable() {
  // The setting may have changed while the panel was off, so the label is refreshed at each
  // opening.
  writeSwitch(ForceDummyAds.Get());
}

bool AdsDebugButtons::IsOpen() const {
  return gameObject().activeSelf();
}

// Counts a run of taps, each measured from the tap before it and not from the first. With the
// default 6, the first tap sets the counter to 5, the next four bring it to 1 and the sixth
// reaches 0 and opens the panel. A pause longer than the limit makes the late tap the first of a
// new run. A tap refused by the remote switch changes neither the counter nor the time.
void AdsDebugButtons::TryOpenTestSuiteClicked() {
  if (!AdsManagerBase::RemoteConfig().IsTestSuiteEnabled.Value() && !engine::Application::isEditor()) return;
  // Unscaled time keeps the taps countable while the game is paused.
  const float now = static_cast<float>(engine::Time::unscaledTime());
  // A negative time means no tap yet, so the first tap starts a run whatever ClickCounter holds.
  if (m_TimeFromLastClick >= 0 && now - m_TimeFromLastClick <= AllowedLastClickDeltaTime) {
    ClickCounter -= 1;
    if (ClickCounter <= 0) open();
  } else {
    ClickCounter = ClickCounterDefault - 1;
  }
  m_TimeFromLastClick = now;
}

void AdsDebugButtons::open() {
  gameObject().SetActive(true);
  // Refilled so that a later run needs the full number of taps again.
  ClickCounter = ClickCounterDefault;
  if (auto* analytics = AnalyticsManagerBase::ExistingAs<AnalyticsManagerBase>())
    analytics->LogEvent("TestSuite", "ShowingAdsDebugButtons", "None", 0, {});
}

void AdsDebugButtons::Close() {
  gameObject().SetActive(false);
  ClickCounter = ClickCounterDefault;
}

void AdsDebugButtons::ShowMediationDebugPanel() {
  if (AdsManagerBase* manager = ads()) manager->ShowMediationDebugPanel();
}

void AdsDebugButtons::ToggleForceDummyAds(engine::canvas::Text* i_Text) {
  // Flip first, then write: writeSwitch reads the setting back, so the label shows the actual
  // state.
  settings().ToggleForceUseDummyAdsOnDevice();
  writeSwitch(i_Text);
}

// Copies the stretches between placeholders and puts the value in place of each: "Dummy: {0}" with
// true gives "Dummy: True". The search resumes 3 characters on, past the placeholder, and a format
// without one comes back unchanged.
std::string AdsDebugButtons::FormatSwitch(const std::string& i_Format, bool i_Value) {
  const std::string value = i_Value ? "True" : "False";
  std::string out;
  size_t from = 0;
  for (size_t at; (at = i_Format.find("{0}", from)) != std::string::npos; from = at + 3)
    out.append(i_Format, from, at - from).append(value);
  return out.append(i_Format, from, std::string::npos);
}

void AdsDebugButtons::writeSwitch(engine::canvas::Text* i_Text) const {
  if (i_Text) i_Text->SetText(FormatSwitch(m_ForceDummyAdsFormat, settings().UseDummyAdsOnDevice()));
}

void AdsDebugButtons::TestShowBanner() {
  if (AdsManagerBase* manager = ads()) manager->ShowBanner({}, "None");
}
void AdsDebugButtons::TestHideBanner() {
  if (AdsManagerBase* manager = ads()) manager->HideBanner();
}
void AdsDebugButtons::TestDestroyBanner() {
  if (AdsManagerBase* manager = ads()) manager->DestroyBanner();
}
void AdsDebugButtons::TestLoadInterstitial() {
  if (AdsManagerBase* manager = ads()) manager->LoadInterstitial();
}
void AdsDebugButtons::TestShowInterstitial() {
  if (AdsManagerBase* manager = ads()) manager->ShowInterstitial({}, "None");
}
void AdsDebugButtons::TestShowRewardVideo() {
  // The returned result is dropped, so a refused request shows nothing on the panel.
  if (AdsManagerBase* manager = ads()) manager->ShowRewardVideo([](const std::string&) {}, "TestPlacement", {}, {}, {});
}
void AdsDebugButtons::TestFailBanner() {
  // Goes round the manager's start-up and remote checks, so a failure can be simulated even when
  // the manager would refuse a real request.
  if (IMediationNetwork* n = network())
    if (IBanner* part = n->Banner()) part->SimulateFailedBannerLoad();
}
void AdsDebugButtons::TestFailInterstitial() {
  if (IMediationNetwork* n = network())
    if (IInterstitial* part = n->Interstitial()) part->SimulateFailedInterstitialLoad();
}
void AdsDebugButtons::TestFailShowRewardVideo() {
  if (IMediationNetwork* n = network())
    if (IRewardVideo* part = n->RewardVideo()) part->SimulateFailedRewardVideoLoad();
}

void AdsDebugButtons::Reflect(engine::Reflector& r) {
  r.Field("ClickCounterDefault", ClickCounterDefault);
  // A negative limit could never be met by the time between two taps, and no run would get past
  // its first tap.
  r.Field("AllowedLastClickDeltaTime", AllowedLastClickDeltaTime, engine::Limit::NonNegative);
  r.Field("ClickCounter", ClickCounter);
  r.Field("m_ForceDummyAdsFormat", m_ForceDummyAdsFormat);
  r.Field("ForceDummyAds", ForceDummyAds);
  r.Field("m_TimeFromLastClick", m_TimeFromLastClick);
  r.Field("TryOpenTestSuiteButton", TryOpenTestSuiteButton);
  r.Field("CloseButton", CloseButton);
  r.Field("ShowMediationDebugPanelButton", ShowMediationDebugPanelButton);
  r.Field("ToggleForceDummyAdsButton", ToggleForceDummyAdsButton);
  r.Field("TestShowBannerButton", TestShowBannerButton);
  r.Field("TestFailBannerButton", TestFailBannerButton);
  r.Field("TestHideBannerButton", TestHideBannerButton);
  r.Field("TestDestroyBannerButton", TestDestroyBannerButton);
  r.Field("TestLoadInterstitialButton", TestLoadInterstitialButton);
  r.Field("TestShowInterstitialButton", TestShowInterstitialButton);
  r.Field("TestFailInterstitialButton", TestFailInterstitialButton);
  r.Field("TestShowRewardVideoButton", TestShowRewardVideoButton);
  r.Field("TestFailShowRewardVideoButton", TestFailShowRewardVideoButton);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::AdsDebugButtons);
