/*
 * Runs one full-screen ad at a time and, apart from it, a banner strip. Present stores the kit's
 * playback and the creative, Update waits for the first frame, and advance then moves the clock,
 * opens the close button and reports progress and completion. A non-null m_Playback means an ad is
 * on. It is cleared before the final Closed or Failed, so the kit can present the next ad from
 * inside that call.
 */
#include "ads/ad_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "ads/banner_help_manager.h"
#include "platform/canvas/button.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/image.h"
#include "platform/canvas/raw_image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/canvas/text.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/type_registry.h"
#include "platform/video/video_player.h"

// Kept to this file: another part of the program may bring its own copy of the decoder.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

namespace TovrinSDKSlim {

namespace {

using engine::services::AdFormat;

// Slack for sums of frame times: ten steps of 0.1 add up to 0.9999999999999999, which still has to
// count as reaching 1 second.
constexpr double k_Epsilon = 1e-9;

bool batchMode() { return engine::Application::isBatchMode(); }

}  // namespace

// The same rule as the banner helpers', so the room the layout keeps is the strip drawn here.
int AdLayer::BannerHeightPixels(int i_ScreenHeight, float i_Dpi) {
  return BannerHelpManager::getBannerSize(i_Dpi, i_ScreenHeight);
}

void AdLayer::Awake() {
  if (engine::GameObject* ad = m_Ad.Get()) ad->SetActive(false);
  if (engine::GameObject* banner = m_Banner.Get()) banner->SetActive(false);
  if (engine::canvas::Button* video = m_VideoButton.Get())
    m_Taps.Add(video->onClick(), this, &AdLayer::onVideoTapped);
  if (engine::canvas::Button* close = m_CloseButton.Get())
    m_Taps.Add(close->onClick(), this, &AdLayer::onCloseTapped);
  if (engine::video::VideoPlayer* player = m_Video.Get())
    player->errorReceived = [this](engine::video::VideoPlayer&) { onVideoError(); };
  engine::services::AdKit::Current().SetPresenter(this);
}

void AdLayer::OnDestroy() {
  // The kit lets go first, so a callback run by Failed below cannot present another ad on a layer
  // that is going away.
  engine::services::AdKit::Current().SetPresenter(nullptr);
  m_Taps.Clear();
  if (engine::video::VideoPlayer* player = m_Video.Get()) player->errorReceived = nullptr;
  // The kit waits for an end to every ad it handed over; at quit it is going too.
  if (m_Playback && !engine::Runtime::Current().IsQuitting()) {
    engine::services::AdPlayback* playback = m_Playback;
    m_Playback = nullptr;
    playback->Failed("the ad layer was destroyed while the ad showed");
  }
}

// False means refused with nothing changed: an ad is already on, or the ad object or player is
// missing. After true, i_Playback is kept by address and must stay valid until the ad ends.
bool AdLayer::Present(const engine::services::AdCreative& i_Ad, engine::services::AdPlayback& i_Playback) {
  if (m_Playback) return false;
  engine::GameObject* ad = m_Ad.Get();
  engine::video::VideoPlayer* player = m_Video.Get();
  if (!ad || !player) return false;
  m_Playback = &i_Playback;
  m_Creative = i_Ad;
  m_Started = m_Completed = false;
  m_Clock = 0;
  // Cleared before Play, so an error the new clip raises at once is kept for the next Update.
  m_PendingFailure.reset();
  setCloseAllowed(false);
  if (engine::canvas::Text* countdown = m_Countdown.Get()) countdown->gameObject().SetActive(true);
  setCountdown();
  ad->SetActive(true);
  layout();
  if (batchMode()) {
    // Nothing is decoded here, but a file that is not there could never have played.
    std::error_code ec;
    if (i_Ad.mediaFile.empty() || !std::filesystem::is_regular_file(i_Ad.mediaFile, ec))
      m_PendingFailure = "video " + (i_Ad.mediaFile.empty() ? std::string("(none)") : i_Ad.mediaFile) +
                         ": no such file";
  } else {
    player->SetUrl(i_Ad.mediaFile);
    player->SetLooping(true);
    player->Play();  // a file that cannot play reports through errorReceived, taken at the next Update
  }
  return true;
}

void AdLayer::Update() {
  if (IsBannerShown()) layoutBanner();
  if (!m_Playback) return;
  if (m_PendingFailure) return fail(*m_PendingFailure);
  layout();
  if (!m_Started) {
    engine::video::VideoPlayer* player = m_Video.Get();
    // A negative frame() is taken as no picture yet; until there is one, the clock stands still
    // and taps are ignored.
    if (!batchMode() && (!player || player->frame() < 0)) return;
    m_Started = true;
    m_Playback->Started();
    // A skip offset of 0 lets the player close from the first frame.
    advance(0);
    return;  // the clock starts with the next frame
  }
  if (m_Completed) return;
  advance(batchMode() ? engine::Time::deltaTime() : engine::Time::unscaledDeltaTime());
}

// With a duration of 15 seconds and a skip offset of 5, an interstitial gets its close button at 5
// and Complete at 15; from 14.99, a step of 0.02 reports 15, not 15.01. A negative duration counts
// as 0 and completes on the first call.
void AdLayer::advance(double i_Seconds) {
  if (!m_Playback) return;
  const double duration = std::max(0.0, m_Creative.durationSeconds);
  m_Clock = std::min(duration, m_Clock + i_Seconds);
  if (i_Seconds > 0 || m_Clock + k_Epsilon >= duration) m_Playback->Progress(m_Clock);
  if (!m_Playback) return;
  if (m_Clock + k_Epsilon >= duration) {
    // The state is final before Complete is called, so its callbacks already see the ad as
    // closable.
    m_Completed = true;
    if (engine::video::VideoPlayer* player = m_Video.Get(); player && !batchMode()) player->Pause();
    if (engine::canvas::Text* countdown = m_Countdown.Get()) countdown->gameObject().SetActive(false);
    setCloseAllowed(true);
    m_Playback->Complete();
    return;
  }
  if (m_Creative.format == AdFormat::Interstitial && m_Creative.skipOffsetSeconds >= 0 &&
      m_Clock + k_Epsilon >= m_Creative.skipOffsetSeconds)
    setCloseAllowed(true);
  setCountdown();
}

void AdLayer::onVideoTapped() {
  if (!m_Playback || !m_Started) return;
  // Copied first: Clicked runs the kit's code, after which m_Creative may belong to another ad.
  const std::string url = m_Creative.clickThrough;
  m_Playback->Clicked();
  if (!url.empty()) engine::Application::OpenURL(url);
}

void AdLayer::onCloseTapped() {
  if (!m_Playback || !m_CloseAllowed) return;
  engine::services::AdPlayback* playback = m_Playback;
  // Has to precede hide, which resets m_Completed. An early close reports Skipped and then Closed;
  // a close after the end reports just Closed.
  if (!m_Completed) playback->Skipped();
  hide();
  playback->Closed();
}

// Only notes the reason, since hiding here would deactivate the player inside its own callback.
// The first error is kept and Update passes it on.
void AdLayer::onVideoError() {
  if (!m_Playback || m_PendingFailure) return;
  engine::video::VideoPlayer* player = m_Video.Get();
  m_PendingFailure = player && !player->error().empty() ? player->error() : std::string("the video cannot play");
}

void AdLayer::fail(std::string i_Reason) {
  engine::services::AdPlayback* playback = m_Playback;
  hide();
  if (playback) playback->Failed(i_Reason);
}

void AdLayer::hide() {
  // Goes first, so an error the player raises while it is being stopped finds no ad and is
  // ignored. m_Clock and m_Creative keep their values until the next Present.
  m_Playback = nullptr;
  m_Started = m_Completed = false;
  m_PendingFailure.reset();
  setCloseAllowed(false);
  if (engine::GameObject* ad = m_Ad.Get()) ad->SetActive(false);  // stops the player and lets its file go
  if (engine::canvas::RawImage* image = m_VideoImage.Get()) image->Clear();
}

void AdLayer::setCloseAllowed(bool i_Allowed) {
  m_CloseAllowed = i_Allowed;
  if (engine::canvas::Button* close = m_CloseButton.Get()) close->gameObject().SetActive(i_Allowed);
}

void AdLayer::setCountdown() {
  engine::canvas::Text* countdown = m_Countdown.Get();
  if (!countdown) return;
  const double left = std::max(0.0, m_Creative.durationSeconds - m_Clock);
  // Rounds up, so 9.2 seconds left shows 10 and 0 appears only at the end. The small subtraction
  // keeps a rounding leftover such as 10.0000000001 from showing 11.
  countdown->SetText(std::to_string(int(std::ceil(left - 1e-6))));
}

// The video keeps to a portrait column below the top bar, so on a wide window it stays phone-shaped and the bar's
// corners (the close button's place) never belong to the video's tap area.
void AdLayer::layout() {
  engine::GameObject* ad = m_Ad.Get();
  engine::canvas::RawImage* image = m_VideoImage.Get();
  if (!ad || !image) return;
  auto* area = ad->GetComponent<engine::canvas::RectTransform>();
  engine::canvas::RectTransform* rt = image->rectTransform();
  if (!area || !rt) return;
  const engine::canvas::Rect r = area->rect();
  const float height = std::max(0.f, r.height - k_TopBar);
  // An area of 1080 x 1920 leaves a height of 1760 and a width of min(1080, 990) = 990; at 900
  // wide, the area's own width is the limit.
  const float width = std::min(r.width, height * k_ColumnAspect);
  rt->SetAnchors({0.5f, 0.f}, {0.5f, 0.f});
  rt->SetPivot({0.5f, 0.f});
  rt->SetAnchoredPosition({0.f, 0.f});
  if (rt->sizeDelta() != engine::Vector2{width, height}) rt->SetSizeDelta({width, height});
}

bool AdLayer::IsBannerShown() const {
  const engine::GameObject* banner = m_Banner.Get();
  return banner && banner->activeSelf();
}

void AdLayer::ShowBanner(const engine::services::AdBanner& i_Banner) {
  engine::GameObject* banner = m_Banner.Get();
  engine::canvas::RawImage* image = m_BannerImage.Get();
  if (!banner || !image) return;
  m_BannerError.clear();
  // Decodes only for a new path or when the pixels are gone. m_BannerFile is emptied first and set
  // again only after a success, so a failed load is tried again on the next call.
  if (i_Banner.imageFile != m_BannerFile || !image->pixels()) {
    m_BannerFile.clear();
    image->Clear();
    const std::string& file = i_Banner.imageFile;
    int w = 0, h = 0, channels = 0;
    // stbi_info reads the size without decoding, so an oversized image is refused before memory is
    // taken for its pixels.
    if (file.empty()) {
      m_BannerError = "banner: no image file";
    } else if (!stbi_info(file.c_str(), &w, &h, &channels)) {
      m_BannerError = "banner " + file + ": not a PNG or JPEG image (" + stbi_failure_reason() + ")";
    } else if (w <= 0 || h <= 0 || w > k_MaxBannerSide || h > k_MaxBannerSide) {
      m_BannerError = "banner " + file + ": " + std::to_string(w) + " x " + std::to_string(h) +
                      " pixels, more than " + std::to_string(k_MaxBannerSide) + " on a side";
    } else if (stbi_uc* data = stbi_load(file.c_str(), &w, &h, &channels, 4); !data) {
      m_BannerError = "banner " + file + ": " + stbi_failure_reason();
    } else {
      // The 4 passed to stbi_load forces four channels whatever the file holds, so 320 x 50 gives
      // 64,000 bytes. They are copied because the decoder's buffer has to go back through
      // stbi_image_free.
      auto pixels = std::make_shared<std::vector<uint8_t>>(data, data + std::size_t(w) * std::size_t(h) * 4);
      stbi_image_free(data);
      image->SetPixels(w, h, std::move(pixels));
      m_BannerFile = file;
    }
    if (!m_BannerError.empty()) {
      engine::Debug::LogError("ad layer: " + m_BannerError);
      banner->SetActive(false);
      return;
    }
  }
  if (engine::canvas::Image* background = m_BannerBackground.Get())
    background->SetColor({i_Banner.background[0], i_Banner.background[1], i_Banner.background[2],
                          i_Banner.background[3]});
  banner->SetActive(true);
  layoutBanner();
}

void AdLayer::HideBanner() {
  if (engine::GameObject* banner = m_Banner.Get()) banner->SetActive(false);
}

void AdLayer::layoutBanner() {
  engine::GameObject* banner = m_Banner.Get();
  if (!banner) return;
  auto* rt = banner->GetComponent<engine::canvas::RectTransform>();
  if (!rt) return;
  const engine::canvas::Canvas* canvas = GetComponent<engine::canvas::Canvas>();
  // Turns pixels into canvas units: 150 pixels at a scale of 2 are 75 units. No canvas, or a scale
  // of 0 or less, counts as 1, which avoids a division by zero.
  const float scale = canvas && canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1.f;
  const float height =
      float(BannerHeightPixels(engine::canvas::Screen::height(), engine::canvas::Screen::dpi())) / scale;
  if (rt->sizeDelta() != engine::Vector2{0.f, height}) rt->SetSizeDelta({0.f, height});
}

// The four required references are those an ad cannot run or be closed without; the code checks
// the others for null and works without them.
void AdLayer::Reflect(engine::Reflector& r) {
  r.Field("m_Ad", m_Ad);
  r.Require("m_Ad");
  r.Field("m_Video", m_Video);
  r.Require("m_Video");
  r.Field("m_VideoImage", m_VideoImage);
  r.Require("m_VideoImage");
  r.Field("m_VideoButton", m_VideoButton);
  r.Field("m_Countdown", m_Countdown);
  r.Field("m_CloseButton", m_CloseButton);
  r.Require("m_CloseButton");
  r.Field("m_Banner", m_Banner);
  r.Field("m_BannerBackground", m_BannerBackground);
  r.Field("m_BannerImage", m_BannerImage);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::AdLayer);
