#pragma once
// The ad layer: the game's own drawing of the ad kit's full-screen ads and banner, on a canvas above every other.
//
// A full-screen ad covers the screen with a black backdrop that takes every tap, plays the creative's clip
// letterboxed in a portrait column, counts the seconds left and shows the close button once closing is allowed:
// after the skip offset for interstitials, only at the end for rewarded ads. The ad's own clock decides its length:
// a shorter clip loops, a longer one is cut at the duration. In the window the clock runs on unscaled time from the
// first frame on screen; in batch mode nothing is decoded and the ad plays on game time, so seeded runs replay it
// frame for frame.
//
// What happens is reported to the kit's AdPlayback from this component's Update or from the tap itself, never from
// inside Present, so the kit's show never sees its own callbacks arrive before it returns.
//
// The banner strip sits at the bottom, full width, its height from the screen's density like the banner views of the
// phones (90, 50 or 32 density-independent pixels by the screen height).
//
// Installs itself as the kit's presenter for its life.
#include <optional>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/services/ad_kit.h"

namespace engine::canvas {
class Button;
class Canvas;
class Image;
class RawImage;
class RectTransform;
class Text;
}  // namespace engine::canvas

namespace engine::video {
class VideoPlayer;
}

namespace TovrinSDKSlim {

class AdLayer : public engine::Component, public engine::services::AdPresenter {
 public:
  // Canvas units of the bar above the video that holds the countdown and the close button.
  static constexpr float k_TopBar = 160.f;
  // Width over height of the column the video is fitted into: a portrait phone's.
  static constexpr float k_ColumnAspect = 9.f / 16.f;
  // A banner image larger than this on either side is refused rather than decoded on the main thread.
  static constexpr int k_MaxBannerSide = 4096;

  // The banner's height in screen pixels for a screen of that height and density (a density of 0 or less counts as
  // the baseline 160 dots per inch).
  static int BannerHeightPixels(int i_ScreenHeight, float i_Dpi);

  // --- engine::services::AdPresenter (main thread).
  bool Present(const engine::services::AdCreative& i_Ad, engine::services::AdPlayback& i_Playback) override;
  void ShowBanner(const engine::services::AdBanner& i_Banner) override;
  void HideBanner() override;

  bool IsShowing() const { return m_Playback != nullptr; }
  bool IsCloseAvailable() const { return m_CloseAllowed; }
  // The ad's clock, seconds since its first frame (0 before).
  double AdSeconds() const { return m_Clock; }
  bool IsBannerShown() const;
  // Why the last banner could not be shown; empty when it was.
  const std::string& BannerError() const { return m_BannerError; }

  // Laid out by the template.
  engine::Ref<engine::GameObject> m_Ad;  // the full-screen part, inactive while no ad shows
  engine::Ref<engine::video::VideoPlayer> m_Video;
  engine::Ref<engine::canvas::RawImage> m_VideoImage;
  engine::Ref<engine::canvas::Button> m_VideoButton;
  engine::Ref<engine::canvas::Text> m_Countdown;
  engine::Ref<engine::canvas::Button> m_CloseButton;
  engine::Ref<engine::GameObject> m_Banner;  // the strip, inactive while no banner shows
  engine::Ref<engine::canvas::Image> m_BannerBackground;
  engine::Ref<engine::canvas::RawImage> m_BannerImage;

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void onVideoTapped();
  void onCloseTapped();
  void onVideoError();
  void advance(double i_Seconds);
  void fail(std::string i_Reason);  // a copy: hiding clears what it may have come from
  void hide();
  void layout();
  void layoutBanner();
  void setCloseAllowed(bool i_Allowed);
  void setCountdown();

  engine::services::AdPlayback* m_Playback = nullptr;
  engine::services::AdCreative m_Creative;
  bool m_Started = false;
  bool m_Completed = false;
  bool m_CloseAllowed = false;
  double m_Clock = 0;
  std::optional<std::string> m_PendingFailure;
  std::string m_BannerFile;
  std::string m_BannerError;
  engine::Subscriptions m_Taps;
};

}  // namespace TovrinSDKSlim
