/*
 * Tracks banner visibility from the manager's shown and hidden announcements and converts the
 * banner's pixel height into layout units. The pixel height is computed afresh from the current
 * screen on each query, so only the visibility flag is stored.
 */
#include "ads/banner_help_manager.h"

#include <cmath>

#include "ads/ads_manager_base.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/engine/transform.h"

namespace TovrinSDKSlim {

int BannerHelpManager::getBannerSize(float i_Dpi, int i_ScreenHeight) {
  // For example, 480 dpi gives s = 3; a 1920-pixel height is below 2160 but above 1200, so the
  // banner is 50 * 3 = 150 pixels.
  const float s = (i_Dpi > 0 ? i_Dpi : 160.f) / 160.f;
  const float h = static_cast<float>(i_ScreenHeight);
  const float units = h > 720.f * s ? 90.f : h > 400.f * s ? 50.f : 32.f;
  return static_cast<int>(std::lround(s * units));
}

int BannerHelpManager::getBannerSize() {
  return getBannerSize(engine::canvas::Screen::dpi(), engine::canvas::Screen::height());
}

float BannerHelpManager::GetBannerSize(const engine::canvas::RectTransform* i_Canvas) const {
  if (!m_IsHaveBanner) return 0;
  // Pixels per canvas unit: a canvas's own factor; any other rectangle's world scale.
  float scale = 1;
  if (i_Canvas) {
    if (auto* canvas = i_Canvas->GetComponent<engine::canvas::Canvas>())
      scale = canvas->scaleFactor();
    else
      scale = i_Canvas->transform().lossyScale().y;
  }
  // Written as a negated test so that NaN is caught along with zero and negative scales before the
  // division. At a scale of 2.5, 150 pixels become 60 units.
  if (!(scale > 0)) scale = 1;
  return static_cast<float>(getBannerSize()) / scale;
}

void BannerHelpManager::OnEnable() {
  m_Subscriptions.Add(AdsManagerBase::OnBannerShown, [this] { m_IsHaveBanner = true; });
  m_Subscriptions.Add(AdsManagerBase::OnBannerHidden, [this] { m_IsHaveBanner = false; });
}

void BannerHelpManager::OnDisable() {
  Singleton<BannerHelpManager>::OnDisable();
  m_Subscriptions.Clear();
}

}  // namespace TovrinSDKSlim

TOVRIN_REGISTER_SINGLETON(TovrinSDKSlim::BannerHelpManager);
