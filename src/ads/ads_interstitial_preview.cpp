/*
 * Runs a countdown overlay that calls one callback for the ad near its end and another when it
 * closes. Show stores the callbacks and starts the routine, the routine fires the first one, and
 * Close, called by the routine or from outside, fires the second and hides the overlay.
 */
#include "ads/ads_interstitial_preview.h"

#include <string>
#include <utility>

#include "platform/engine/game_object.h"

namespace TovrinSDKSlim {

namespace {
// Depth first: a child is tested before its own descendants, and the first match wins. The
// starting transform itself is not tested.
engine::GameObject* findDescendant(engine::Transform& i_From, const std::string& i_Name) {
  for (engine::Transform* child : i_From.children()) {
    if (child->gameObject().name() == i_Name) return &child->gameObject();
    if (engine::GameObject* deeper = findDescendant(*child, i_Name)) return deeper;
  }
  return nullptr;
}
}  // namespace

void AdsInterstitialPreview::Awake() {
  SetRefs();
}

void AdsInterstitialPreview::SetRefs() {
  if (!Root) Root = findDescendant(transform(), "Root");
  if (!CountText)
    if (engine::GameObject* count = findDescendant(transform(), "Count"))
      CountText = count->GetComponent<engine::canvas::Text>();
}

void AdsInterstitialPreview::writeCount(int i_Step) {
  if (CountText) CountText->SetText(std::to_string(i_Step));
}

void AdsInterstitialPreview::Show(Action i_ShowAdCallback, Action i_CloseCallback) {
  // Switched off, the preview is transparent: both callbacks run at once, the ad's first, and no
  // overlay appears.
  if (!IsEnabled) {
    if (i_ShowAdCallback) i_ShowAdCallback();
    if (i_CloseCallback) i_CloseCallback();
    return;
  }
  SetRefs();
  m_ShowAdCallback = std::move(i_ShowAdCallback);
  m_CloseCallback = std::move(i_CloseCallback);
  writeCount(StepCount);
  if (Root) Root->SetActive(true);
  // A countdown still running is stopped, so two routines never write the same text.
  StopCoroutine(m_Countdown);
  m_Countdown = {};
  m_Countdown = StartCoroutine(countdown());
}

engine::Routine AdsInterstitialPreview::countdown() {
  // With 3 steps of 0.5 s the ad is asked for at 1.5 s, and "0" stays until the close at 2 s.
  for (int step = StepCount; step >= 0; --step) {
    writeCount(step);
    m_DelayNow = DelayPerStep;
    if (DelayPerStep > 0) co_await engine::WaitForSecondsRealtime(DelayPerStep);
    if (step == 1) {
      // Moved out and cleared before the call, so the stored callback is used up once.
      Action showAd = std::move(m_ShowAdCallback);
      m_ShowAdCallback = nullptr;
      if (showAd) showAd();
    }
  }
  m_Countdown = {};  // ending by itself: Close must not stop the routine it is called from
  Close();
}

void AdsInterstitialPreview::Close() {
  // Emptied before the call, so a callback that calls Close again does not run itself a second
  // time.
  Action close = std::move(m_CloseCallback);
  m_CloseCallback = nullptr;
  if (close) close();
  if (Root) Root->SetActive(false);
  StopCoroutine(m_Countdown);
  m_Countdown = {};
}

void AdsInterstitialPreview::Reflect(engine::Reflector& r) {
  r.Field("IsEnabled", IsEnabled);
  r.Field("StepCount", StepCount);
  r.Field("DelayPerStep", DelayPerStep);
  r.Field("Root", Root);
  r.Field("CountText", CountText);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::AdsInterstitialPreview);
