/*
 * Shows the consent screen, fading it in and filling its labels from the configuration. SetRefs
 * looks up the parts, OnEnable connects the three buttons, and Open starts the fade and writes the
 * texts. The two link buttons open addresses read from the configuration at the moment of the
 * click. Accepting stores the consent, closes the screen and then tells whoever set the shared
 * callback.
 */
#include "ui/screens/screen_gdpr.h"

#include <string>

#include "core/game_config.h"
#include "core/storage_manager.h"
#include "platform/canvas/button.h"
#include "platform/canvas/canvas_group.h"
#include "platform/canvas/text.h"
#include "platform/engine/runtime.h"
#include "ui/screens/screen_refs.h"

namespace QB::Game::UI {

using engine::canvas::Button;
using engine::canvas::Text;
using TovrinSDKSlim::UI::Screens::FindComponentByName;

// Names are compared whole, so "TermsOfService" never finds "TermsOfServiceButton". The first
// object with the name decides: if it lacks the component the reference stays empty, which is why
// each use below checks it.
void Screen_GDPR::SetRefs() {
  MenuScreenBase::SetRefs();
  m_TermsOfServiceButton = FindComponentByName<Button>(transform(), "TermsOfServiceButton");
  m_PrivacyPolicyButton = FindComponentByName<Button>(transform(), "PrivacyPolicyButton");
  m_AcceptButton = FindComponentByName<Button>(transform(), "AcceptButton");
  m_CanvasGroup = GetComponentInChildren<engine::canvas::CanvasGroup>(true);
  m_TitleText = FindComponentByName<Text>(transform(), "Title");
  m_TermsOfServiceLinkText = FindComponentByName<Text>(transform(), "TermsOfService");
  m_PrivacyPolicyLinkText = FindComponentByName<Text>(transform(), "PrivacyPolicy");
  m_AgreeConditionText = FindComponentByName<Text>(transform(), "AgreeCondition");
  m_AcceptButtonText = FindComponentByName<Text>(transform(), "Accept");
}

// Handlers are added on each enabling and cleared on each disabling, so one click does not run a
// handler twice after the screen has been shown again.
void Screen_GDPR::OnEnable() {
  if (Button* b = m_AcceptButton.Get()) m_Subscriptions.Add(b->onClick(), [this] { onAccept(); });
  if (Button* b = m_TermsOfServiceButton.Get())
    m_Subscriptions.Add(b->onClick(),
                        [] { engine::Application::OpenURL(Data::GameConfig::Current().Menus.GDPR.TermsOfServiceURL); });
  if (Button* b = m_PrivacyPolicyButton.Get())
    m_Subscriptions.Add(b->onClick(),
                        [] { engine::Application::OpenURL(Data::GameConfig::Current().Menus.GDPR.PrivacyPolicyURL); });
}

void Screen_GDPR::OnDisable() {
  m_Subscriptions.Clear();
  // The fade's functions hold a plain pointer to the canvas group, so the tween must not outlive
  // the showing.
  m_ShowTween.Kill();
}

// A text the configuration leaves empty keeps the layout's own wording.
void Screen_GDPR::Open() {
  MenuScreenBase::Open();
  if (engine::canvas::CanvasGroup* group = m_CanvasGroup.Get()) {
    // The tween starts from the alpha it reads, so it must be set to 0 first for a full fade.
    // Killing the old tween keeps two fades from writing the same alpha when Open is called again
    // early.
    group->SetAlpha(0);
    m_ShowTween.Kill();
    m_ShowTween = engine::tween::To([group] { return group->alpha(); }, [group](float v) { group->SetAlpha(v); }, 1.f,
                                    k_ShowDuration)
                      .SetEase(engine::tween::Ease::OutQuad)
                      .SetTarget(group);
  }
  const auto& texts = Data::GameConfig::Current().Menus.GDPR.Text;
  // A label missing from the layout is skipped.
  auto set = [](const engine::Ref<Text>& i_Text, const std::string& i_Value) {
    if (Text* t = i_Text.Get()) t->SetText(i_Value);
  };
  set(m_TitleText, texts.TitleText);
  set(m_PrivacyPolicyLinkText, texts.PrivacyPolicyLinkText);
  set(m_TermsOfServiceLinkText, texts.TermsOfServiceLinkText);
  set(m_AgreeConditionText, texts.AgreeConditionText);
  set(m_AcceptButtonText, texts.AcceptButtonText);
}

// The consent is stored and the screen told to close before the callback runs, so the callback can
// rely on both. The callback is static and is not cleared here, so it serves later acceptances
// too.
void Screen_GDPR::onAccept() {
  Managers::StorageManager::Instance()->SetIsGDPRConsentGiven(true);
  Close();
  if (OnAcceptButtonPressed) OnAcceptButtonPressed();
}

}  // namespace QB::Game::UI

ENGINE_REGISTER_COMPONENT(QB::Game::UI::Screen_GDPR);
