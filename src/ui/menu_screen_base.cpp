/*
 * Runs a screen through opening and closing as a chain of overridable steps, with the menu manager
 * told at the start and end of both. In the base class a chain finishes within one call: announce,
 * switch the object, announce. The V2 class puts a routine into the closing half, so Close can
 * return while elements are still animating and the end is reported later. The buttons below the
 * screen are gathered on waking, so that they can be switched together.
 */
#include "ui/menu_screen_base.h"

#include <algorithm>

#include "platform/canvas/button.h"
#include "platform/engine/game_object.h"
#include "ui/buttons/extended_button.h"
#include "ui/menu_manager_base.h"
#include "ui/menu_object.h"

namespace TovrinSDKSlim::MenuManagerV1 {

// Clears before collecting, so a second call picks up a changed hierarchy without doubling
// entries.
void MenuScreenBase::SetRefs() {
  m_AllStandardButtons.clear();
  for (engine::canvas::Button* button : GetComponentsInChildren<engine::canvas::Button>(true))
    m_AllStandardButtons.emplace_back(button);
  m_AllExtendedButtons.clear();
  for (UI::ExtendedButton* button : GetComponentsInChildren<UI::ExtendedButton>(true))
    m_AllExtendedButtons.emplace_back(button);
}

void MenuScreenBase::SetButtonsInteractivity(bool i_Value) {
  for (auto& button : m_AllStandardButtons)
    if (button) button->SetInteractable(i_Value);
  for (auto& button : m_AllExtendedButtons)
    if (button) button->SetInteractable(i_Value);
}

// The standard pass comes first, so for extended buttons ResetState has the last word.
void MenuScreenBase::ResetButtonsState() {
  for (auto& button : m_AllStandardButtons)
    if (button) button->SetInteractable(false);
  for (auto& button : m_AllExtendedButtons)
    if (button) button->ResetState();
}

void MenuScreenBase::Reset() { gameObject().SetActive(!m_HideOnReset); }

void MenuScreenBase::Open() { OnScreenOpenStart(); }
void MenuScreenBase::Close() { OnScreenCloseStart(); }

void MenuScreenBase::OnScreenOpenStart() {
  MenuManagerBase::Instance()->OnMenu_ScreenOpenStart(this);
  OpenAnim();
}

// Activating the screen enables its elements, and each MenuObject plays its show animation as it is enabled.
void MenuScreenBase::OpenAnim() {
  gameObject().SetActive(true);
  OnScreenOpenEnd();
}

void MenuScreenBase::OnScreenOpenEnd() { MenuManagerBase::Instance()->OnMenu_ScreenOpenEnd(this); }

void MenuScreenBase::OnScreenCloseStart() {
  MenuManagerBase::Instance()->OnMenu_ScreenCloseStart(this);
  CloseAnim();
}

void MenuScreenBase::CloseAnim() {
  gameObject().SetActive(false);
  OnScreenCloseEnd();
}

void MenuScreenBase::OnScreenCloseEnd() { MenuManagerBase::Instance()->OnMenu_ScreenCloseEnd(this); }

void MenuScreenBase::Reflect(engine::Reflector& r) { r.Field("m_HideOnReset", m_HideOnReset); }

void MenuScreenBaseV2::CloseAnim() {
  // A second close replaces the pending routine, otherwise the end would be reported twice.
  StopCoroutine(m_CloseAnimRoutine);
  // A screen already out of view has nothing to animate, so its close ends within this call.
  if (!gameObject().activeInHierarchy()) {
    OnScreenCloseEnd();
    return;
  }
  // A delay of -1 means none, as closeRoutine waits only above 0.
  m_CloseAnimRoutine = StartCoroutine(closeRoutine(-1, m_IsUseAnimationClose));
}

engine::Routine MenuScreenBaseV2::closeRoutine(float i_Delay, bool i_IsUseAnimation) {
  if (i_Delay > 0) co_await engine::WaitForSeconds(i_Delay);
  if (i_IsUseAnimation && m_IsUseAnimationClose) {
    float wait = -1;
    bool found = false;
    // Passing false leaves out inactive elements, which neither animate nor lengthen the wait.
    for (MenuObject* element : GetComponentsInChildren<MenuObject>(false)) {
      found = true;
      element->StartHideAnimation({});
      // The slowest element sets the wait: with 0.2 + 0 and 0.3 + 0.1 seconds it is 0.4.
      wait = std::max(wait, element->FullTimeHide());
    }
    if (found && wait > 0) co_await engine::WaitForSeconds(wait);
  }
  OnScreenCloseEnd();
}

// V2's CloseAnim doesn't deactivate the screen when the animations end, so this does it, before
// the manager hears of the end.
void MenuScreenBaseV2::OnScreenCloseEnd() {
  gameObject().SetActive(false);
  MenuScreenBase::OnScreenCloseEnd();
}

void MenuScreenBaseV2::Reflect(engine::Reflector& r) {
  MenuScreenBase::Reflect(r);
  r.Field("m_IsUseAnimationClose", m_IsUseAnimationClose);
}

}  // namespace TovrinSDKSlim::MenuManagerV1

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::MenuManagerV1::MenuScreenBase);
ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::MenuManagerV1::MenuScreenBaseV2);
