#pragma once
// The reward for a won level: the base amount, or three times as much for a watched rewarded video. Once the coins
// have landed the level number goes up and the game resets to the next level.
#include "platform/engine/object.h"
#include "platform/tween/tween.h"
#include "ui/buttons/reward_video_ads.h"
#include "ui/menu_screen_base.h"

namespace engine::canvas {
class RectTransform;
}
namespace TovrinSDKSlim::UI {
class CoinGroup;
class ExtendedButton_FadeAnim;
class ExtendedButton_RV;
}  // namespace TovrinSDKSlim::UI

namespace QB::Game::UI {

class Screen_LevelCompleted : public TovrinSDKSlim::MenuManagerV1::MenuScreenBase {
 public:
  static constexpr int k_MoneyToReceive = 90;
  static constexpr int k_RewardVideoMultiplier = 3;
  static constexpr float k_DelayAfterCoins = 0.5f;  // real seconds from the last landing to the reset

  void SetRefs() override;
  void Reflect(engine::Reflector& r) override;

  // The claim button's handlers, in the order the ads call them: the show request's outcome, then how the video
  // closed.
  void OnRewardVideoCallResult(TovrinSDKSlim::eRewardVideoCallResult i_Result);
  void OnRewardVideoSuccess();
  void OnRewardVideoFail();
  void OnNoThanks();
  int MoneyToReceive() const { return m_MoneyToReceive; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void animateCoins(int i_Amount);
  void onCoinsLanded();

  engine::Ref<TovrinSDKSlim::UI::CoinGroup> m_CoinGroup;
  int m_MoneyToReceive = k_MoneyToReceive;
  engine::Ref<TovrinSDKSlim::UI::ExtendedButton_RV> m_ClaimRV;
  engine::Ref<TovrinSDKSlim::UI::ExtendedButton_FadeAnim> m_NoThanks;
  engine::Ref<engine::canvas::RectTransform> m_TargetCoins;  // empty: the HUD's top counter
  engine::tween::Tween m_AdvanceTween;
};

}  // namespace QB::Game::UI
