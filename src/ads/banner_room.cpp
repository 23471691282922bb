#include "ads/banner_room.h"

#include "ads/banner_help_manager.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"

namespace TovrinSDKSlim {

void BannerRoom::OnEnable() {
  // Made here if the scene has none, so a banner shown while this screen is open is heard.
  BannerHelpManager::Instance();
  raiseTo(wanted());
}

// Polled rather than told: the height also changes with the screen, and the helper may come and go.
void BannerRoom::Update() {
  if (float h = wanted(); h != m_Raised) raiseTo(h);
}

void BannerRoom::OnDisable() {
  raiseTo(0);
}

float BannerRoom::wanted() const {
  BannerHelpManager* help = BannerHelpManager::Existing();
  if (!help) return 0;
  engine::canvas::Canvas* canvas = GetComponentInParent<engine::canvas::Canvas>();
  if (canvas) canvas = canvas->rootCanvas();
  return help->GetBannerSize(canvas ? canvas->rectTransform() : nullptr);
}

void BannerRoom::raiseTo(float i_Raised) {
  engine::canvas::RectTransform* rect = GetComponent<engine::canvas::RectTransform>();
  if (!rect) return;
  const float d = i_Raised - m_Raised;
  m_Raised = i_Raised;
  if (d == 0) return;
  // offsetMin.y up by d with offsetMax kept: the height shrinks by d and the pivot moves with what is left.
  const engine::Vector2 size = rect->sizeDelta(), at = rect->anchoredPosition();
  rect->SetSizeDelta({size.x, size.y - d});
  rect->SetAnchoredPosition({at.x, at.y + d * (1 - rect->pivot().y)});
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::BannerRoom);
