#pragma once
// Knows whether the bottom banner is on screen (while enabled it follows the ads manager's banner announcements) and
// how much height it takes, for a layout that must leave room for it.
#include "core/singleton.h"
#include "platform/engine/event.h"

namespace engine::canvas {
class RectTransform;
}

namespace TovrinSDKSlim {

class BannerHelpManager : public Singleton<BannerHelpManager> {
 public:
  // The banner's height in pixels on a screen of i_ScreenHeight pixels at i_Dpi dots per inch: 90, 50 or 32
  // density-independent units (tall, medium, short screens) times dpi / 160, rounded. A screen that reports no
  // density counts as 160 dpi, the density those units are defined at.
  static int getBannerSize(float i_Dpi, int i_ScreenHeight);
  // The same for the current screen.
  static int getBannerSize();

  // 0 without a banner; else the banner's height in the units of i_Canvas (a canvas's rectangle).
  float GetBannerSize(const engine::canvas::RectTransform* i_Canvas) const;
  bool IsHaveBanner() const { return m_IsHaveBanner; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool m_IsHaveBanner = false;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim
