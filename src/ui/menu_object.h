#pragma once
// A small show/hide animator on a UI element: fade, slide from an anchored position, scale from zero, or switching
// another object on or off. It shows when the element is enabled and hides when its screen closes. The element's
// resting look is captured on its first animation and restored before every show.
#include <functional>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/tween/tween.h"

namespace engine::canvas {
class CanvasGroup;
class Image;
class RectTransform;
class Text;
}  // namespace engine::canvas

namespace TovrinSDKSlim::MenuManagerV1 {

class MenuObject : public engine::Component {
 public:
  enum class eType { Fade = 0, MoveAnchor = 1, Scale = 2, EnableGO = 3, DisableGO = 4 };

  struct AnimationData {
    eType Type = eType::Fade;
    float Time = 0.2f;   // seconds
    float Delay = 0.f;   // seconds before the tween starts
    engine::tween::Ease Ease = engine::tween::Ease::Linear;
    engine::Vector2 Position;  // the off-screen anchored position of MoveAnchor
    engine::Ref<engine::GameObject> Object;  // switched by EnableGO and DisableGO
    bool IsEnableDisableGO() const { return Type == eType::EnableGO || Type == eType::DisableGO; }
    void Reflect(engine::Reflector& r);
  };

  struct DefaultData {
    bool captured = false;
    engine::Ref<engine::canvas::CanvasGroup> Group;  // its group alpha
    engine::Ref<engine::canvas::Image> Image;
    engine::Ref<engine::canvas::Text> Text;
    engine::Ref<engine::canvas::RectTransform> Rect;
    float Alpha = 1;
    engine::Vector2 Position;
    engine::Vector3 Scale{1, 1, 1};
  };

  bool m_ShowAnimationOnEnable = true;
  AnimationData m_ShowAnimation;
  AnimationData m_HideAnimation;

  void StartShowAnimation(std::function<void()> i_Completion);
  void StartHideAnimation(std::function<void()> i_Completion);
  void StartHideAnimationAndDisable();
  float FullTimeShow() const { return m_ShowAnimation.Time + m_ShowAnimation.Delay; }
  float FullTimeHide() const { return m_HideAnimation.Time + m_HideAnimation.Delay; }
  const DefaultData& Defaults() const { return m_DefaultData; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void startAnimation(bool i_Show, std::function<void()> i_Completion);
  void captureDefaultData();
  void setDefaultData();
  // Fades go to the group alpha, else the image's, else the text's.
  float fadeAlpha() const;
  void setFadeAlpha(float i_Alpha);
  bool hasFadeTarget() const;

  engine::tween::Tween m_Tween;
  DefaultData m_DefaultData;
};

}  // namespace TovrinSDKSlim::MenuManagerV1

namespace engine {
template <>
struct EnumNames<TovrinSDKSlim::MenuManagerV1::MenuObject::eType> {
  static constexpr const char* const k_Names[] = {"Fade", "MoveAnchor", "Scale", "EnableGO", "DisableGO"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 5;
};
}  // namespace engine
