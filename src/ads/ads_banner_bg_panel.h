#pragma once
// The image behind the bottom banner's area on the ads canvas, sized to the banner's height while one is shown, and
// the height a layout must leave free for it, in the main canvas's units. Nothing connects it to the banner
// announcements by itself: whoever lays out around the banner calls OnBannerShown / OnBannerHidden.
#include <string>

#include "platform/canvas/canvas.h"
#include "platform/canvas/image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace TovrinSDKSlim {

class AdsBannerBgPanel : public engine::Component {
 public:
  using StateUpdatedListener = engine::Event<AdsBannerBgPanel*>;
  // Raised with the panel whenever the banner is shown (or re-sized) or hidden.
  inline static StateUpdatedListener StateUpdatedListeners;

  engine::Ref<engine::canvas::Image> BannerBgPanelImage;
  engine::Ref<engine::canvas::RectTransform> BannerBgPanelRect;  // the image's rectangle
  engine::Ref<engine::canvas::Canvas> m_AdsCanvas;

  void OnBannerShown(const std::string& i_PlacementId);
  void OnBannerHidden(const std::string& i_PlacementId);
  // The panel's height in i_MainCanvas's units; 0 when a part is missing or the panel is not in the scene.
  float GetHeight(const engine::canvas::Canvas* i_MainCanvas) const;
  float GetHeight();
  float MainHeight() { return GetHeight(); }
  void UpdateBannerBgPanelImage() {}

  bool IsBannerShown() const { return m_IsBannerShown; }
  engine::Vector2 SizeDeltaDummy() const { return m_SizeDeltaDummy; }
  float DPI() const { return m_DPI; }
  int ScreenHeight() const { return m_ScreenHeight; }

  // The editor's validation: fills what is empty from the descendants and the ancestors.
  void OnValidate();

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  int getBannerSize();
  engine::canvas::Canvas* mainCanvas();
  void onRemoteConfigUpdated(bool) {}

  engine::Ref<engine::canvas::Canvas> m_MainCanvasCache;
  int m_OldWidth = 0;
  int m_Oldheight = 0;
  bool m_IsBannerShown = false;
  engine::Vector2 m_SizeDeltaDummy;
  float m_DPI = 0;
  int m_ScreenHeight = 0;
};

}  // namespace TovrinSDKSlim
