#pragma once
// The continue offer after a failed level: a rewarded video revives the player while the ring runs down; declining,
// or letting the ring empty, ends the level for good.
#include "platform/engine/object.h"
#include "platform/tween/tween.h"
#include "ui/buttons/reward_video_ads.h"
#include "ui/menu_screen_base.h"

namespace engine::canvas {
class Image;
}
namespace TovrinSDKSlim::UI {
class ExtendedButton_FadeAnim;
class ExtendedButton_RV;
}  // namespace TovrinSDKSlim::UI

namespace QB::Game::UI {

class Screen_LevelFailedwithRevive : public TovrinSDKSlim::MenuManagerV1::MenuScreenBase {
 public:
  void SetRefs() override;

  void OnRewardVideoCallResult(TovrinSDKSlim::eRewardVideoCallResult i_Result);
  void OnRewardVideoSuccess();
  void OnRewardVideoFail();
  void OnNoThanks();
  // 1 when the offer opens, 0 when it runs out.
  float RemainingShare() const { return m_Remaining; }
  bool IsCountingDown() const { return m_CircleTween.IsPlaying(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void gameOver();
  void setRemaining(float i_Value);

  engine::Ref<engine::canvas::Image> m_RVCircle;
  engine::tween::Tween m_CircleTween;
  engine::Ref<TovrinSDKSlim::UI::ExtendedButton_RV> m_ReviveButton;
  engine::Ref<TovrinSDKSlim::UI::ExtendedButton_FadeAnim> m_NoThanks;
  float m_Remaining = 1;
};

}  // namespace QB::Game::UI
