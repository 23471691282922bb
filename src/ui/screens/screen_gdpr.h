#pragma once
// The terms and privacy consent: links to both documents and an accept button that stores the consent.
#include <functional>

#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/tween/tween.h"
#include "ui/menu_screen_base.h"

namespace engine::canvas {
class Button;
class CanvasGroup;
class Text;
}  // namespace engine::canvas

namespace QB::Game::UI {

class Screen_GDPR : public TovrinSDKSlim::MenuManagerV1::MenuScreenBase {
 public:
  static constexpr float k_ShowDuration = 0.3f;  // seconds of the fade-in
  inline static std::function<void()> OnAcceptButtonPressed;

  void SetRefs() override;
  void Open() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void onAccept();

  engine::Ref<engine::canvas::Button> m_TermsOfServiceButton;
  engine::Ref<engine::canvas::Button> m_PrivacyPolicyButton;
  engine::Ref<engine::canvas::Button> m_AcceptButton;
  engine::Ref<engine::canvas::CanvasGroup> m_CanvasGroup;
  engine::Ref<engine::canvas::Text> m_TitleText;
  engine::Ref<engine::canvas::Text> m_TermsOfServiceLinkText;
  engine::Ref<engine::canvas::Text> m_PrivacyPolicyLinkText;
  engine::Ref<engine::canvas::Text> m_AgreeConditionText;
  engine::Ref<engine::canvas::Text> m_AcceptButtonText;
  engine::tween::Tween m_ShowTween;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::UI
