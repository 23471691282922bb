#pragma once
// A UI sprite that flies from one layout rectangle onto another, and the coin of the reward animation, which grows,
// drifts and shrinks first. Every tween is tagged with the sprite itself, so switching it off (back to the pool)
// kills the flight without it landing.
#include <functional>

#include "core/coin_ui_anim_data.h"
#include "core/tween_data.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace engine::canvas {
class RectTransform;
}

namespace TovrinSDKSlim::UI {

class SpriteLerpAnim : public engine::Component {
 public:
  using Callback = std::function<void(SpriteLerpAnim*)>;

  void Animate(engine::canvas::RectTransform* i_Source, engine::canvas::RectTransform* i_Target,
               const TweenData& i_Data, Callback i_Callback);
  // Homing: position and size together, over the data's Duration and Ease; its Delay and LoopCount do not apply.
  void Animate(engine::canvas::RectTransform* i_Target, const TweenData& i_Data, Callback i_Callback);
  // The source's world position, size and local scale.
  void CopyTarget(engine::canvas::RectTransform* i_Source);

  engine::canvas::RectTransform* Rect();

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnDisable() override;

  engine::Ref<engine::canvas::RectTransform> m_RectTransform;  // empty in the data: the one on this object
};

class CoinLerpAnim : public SpriteLerpAnim {
 public:
  void Animate(engine::canvas::RectTransform* i_Source, engine::canvas::RectTransform* i_Target,
               const CoinLerpAnimData& i_Data, Callback i_Callback);
  void Animate(engine::canvas::RectTransform* i_Target, const CoinLerpAnimData& i_Data, Callback i_Callback);

  void Reflect(engine::Reflector& r) override;

 private:
  CoinLerpAnimData m_LerpData;
  engine::Ref<engine::canvas::RectTransform> m_Target;
  Callback m_Callback;
};

// Moves a laid-out element so that its pivot lands on a world position; through its anchored position, since the
// layout owns the local x and y.
void SetWorldPosition(engine::canvas::RectTransform& i_Rect, const engine::Vector3& i_World);

}  // namespace TovrinSDKSlim::UI
