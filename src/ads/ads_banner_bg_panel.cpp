/*
 * Shows an image behind the banner, gives it the banner's height and converts that height for
 * layouts on another canvas. The shown and hidden calls set the state, switch the image and then
 * raise the static event, so listeners can ask for the new height at once. Update repeats the
 * shown path when the screen size changes. Height queries read the live rectangle and not the
 * stored size, and find the main canvas on first need.
 */
#include "ads/ads_banner_bg_panel.h"

#include "ads/banner_help_manager.h"
#include "platform/canvas/screen.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"
#include "remote/remote_settings_manager.h"

namespace TovrinSDKSlim {

void AdsBannerBgPanel::Awake() {
  if (!BannerBgPanelRect && BannerBgPanelImage)
    BannerBgPanelRect = BannerBgPanelImage->GetComponent<engine::canvas::RectTransform>();
  // Hidden until OnBannerShown, so GetHeight gives 0 before the first banner.
  if (auto* image = BannerBgPanelImage.Get()) image->gameObject().SetActive(false);
  RemoteSettingsManager::OnFirebaseRemotConfigUpdated.Add(this, &AdsBannerBgPanel::onRemoteConfigUpdated);
}

void AdsBannerBgPanel::OnDestroy() {
  // The event is static and outlives the panel, so the listener added in Awake has to be taken off
  // here.
  RemoteSettingsManager::OnFirebaseRemotConfigUpdated.Remove(this, &AdsBannerBgPanel::onRemoteConfigUpdated);
}

void AdsBannerBgPanel::OnValidate() {
  if (!BannerBgPanelImage) BannerBgPanelImage = GetComponentInChildren<engine::canvas::Image>(true);
  if (!BannerBgPanelRect && BannerBgPanelImage)
    BannerBgPanelRect = BannerBgPanelImage->GetComponent<engine::canvas::RectTransform>();
  if (!m_AdsCanvas) m_AdsCanvas = GetComponentInParent<engine::canvas::Canvas>();
}

int AdsBannerBgPanel::getBannerSize() {
  m_DPI = engine::canvas::Screen::dpi();
  m_ScreenHeight = engine::canvas::Screen::height();
  return BannerHelpManager::getBannerSize(m_DPI, m_ScreenHeight);
}

// Also serves as the resize path from Update, so listeners can hear it several times for one
// banner. Only the height is replaced; the width part of the size delta is kept.
void AdsBannerBgPanel::OnBannerShown(const std::string&) {
  m_IsBannerShown = true;
  if (auto* image = BannerBgPanelImage.Get()) image->gameObject().SetActive(true);
  if (auto* rect = BannerBgPanelRect.Get()) {
    m_SizeDeltaDummy = {rect->sizeDelta().x, static_cast<float>(getBannerSize())};
    rect->SetSizeDelta(m_SizeDeltaDummy);
  }
  StateUpdatedListeners.Raise(this);
}

void AdsBannerBgPanel::OnBannerHidden(const std::string&) {
  m_IsBannerShown = false;
  if (auto* image = BannerBgPanelImage.Get()) image->gameObject().SetActive(false);
  StateUpdatedListeners.Raise(this);
}

void AdsBannerBgPanel::Update() {
  // The camera sees the whole screen, so its pixel size is the screen's.
  const int width = engine::canvas::Screen::width();
  const int height = engine::canvas::Screen::height();
  // The stored size starts at 0 x 0, so the first frame counts as a change.
  if (width == m_OldWidth && height == m_Oldheight) return;
  m_OldWidth = width;
  m_Oldheight = height;
  if (m_IsBannerShown) OnBannerShown("None");
}

float AdsBannerBgPanel::GetHeight(const engine::canvas::Canvas* i_MainCanvas) const {
  const engine::canvas::RectTransform* rect = BannerBgPanelRect.Get();
  const engine::canvas::Canvas* ads = m_AdsCanvas.Get();
  // The panel is the image: hidden, it takes no height whatever size it kept.
  if (!i_MainCanvas || !ads || !rect || !rect->gameObject().activeInHierarchy()) return 0;
  const engine::canvas::RectTransform* mainRect = i_MainCanvas->rectTransform();
  const engine::canvas::RectTransform* adsRect = ads->rectTransform();
  if (!mainRect || !adsRect) return 0;
  const float adsHeight = adsRect->rect().height;
  // Written as a negated test so that NaN is refused along with zero and negative heights, before
  // the division.
  if (!(adsHeight > 0)) return 0;
  // Both canvases cover the same screen with different unit heights: with a main canvas of 1920,
  // an ads canvas of 960 and a panel of 100, the result is 200.
  return mainRect->rect().height / adsHeight * rect->rect().height;
}

float AdsBannerBgPanel::GetHeight() {
  return GetHeight(mainCanvas());
}

// Prefers the first canvas drawn through a camera, else takes the first one found. With no canvas
// the cache stays empty, GetHeight answers 0 and the next call searches again.
engine::canvas::Canvas* AdsBannerBgPanel::mainCanvas() {
  if (auto* cached = m_MainCanvasCache.Get()) return cached;
  std::vector<engine::canvas::Canvas*> canvases = engine::FindObjectsOfType<engine::canvas::Canvas>();
  for (auto* c : canvases)
    if (c->renderMode() == engine::canvas::eRenderMode::ScreenSpaceCamera) return (m_MainCanvasCache = c).Get();
  if (!canvases.empty()) m_MainCanvasCache = canvases.front();
  return m_MainCanvasCache.Get();
}

void AdsBannerBgPanel::Reflect(engine::Reflector& r) {
  r.Field("BannerBgPanelImage", BannerBgPanelImage);
  r.Field("BannerBgPanelRect", BannerBgPanelRect);
  r.Field("m_AdsCanvas", m_AdsCanvas);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::AdsBannerBgPanel);
