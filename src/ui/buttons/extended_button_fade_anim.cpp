#include "ui/buttons/extended_button_fade_anim.h"

#include <cstdint>

#include "platform/canvas/canvas_group.h"
#include "platform/tween/tween.h"

namespace TovrinSDKSlim::UI {

namespace {
// Far above the game's own tween ids; an even one and the odd one after it per button.
constexpr int k_IdBase = 1 << 29;
constexpr uint64_t k_IdButtons = 1 << 27;
}  // namespace

int ExtendedButton_FadeAnim::FadeDelayID() const {
  return k_IdBase + int(GetInstanceID() % k_IdButtons) * 2;
}
int ExtendedButton_FadeAnim::FadeAnimID() const {
  return FadeDelayID() + 1;
}

void ExtendedButton_FadeAnim::Setup(const TweenData& i_TweenData, Action i_OnClick, PointerAction i_OnDownEvent,
                                    PointerAction i_OnUpEvent, PointerAction i_OnBeginDragEvent,
                                    PointerAction i_OnDragEvent, PointerAction i_OnEndDragEvent) {
  if (m_IsSetup) return;
  ensureCaptured();
  m_IsSetup = true;
  if (i_OnClick) onClick().AddCallback(std::move(i_OnClick));
  storeHandlers(std::move(i_OnDownEvent), std::move(i_OnUpEvent), std::move(i_OnBeginDragEvent),
                std::move(i_OnDragEvent), std::move(i_OnEndDragEvent));
  // Untappable but untinted: it is invisible anyway, and the fade shows it in its normal look.
  Button::SetInteractable(false);
  SetGraphicsVisibility(false);
  engine::tween::Kill(FadeDelayID());
  engine::tween::Kill(FadeAnimID());
  engine::tween::DelayedCall(
      i_TweenData.Delay, [this] { OnFadeAnimDelayCallback(); }, true)
      .SetId(FadeDelayID())
      .SetTarget(this);
  FadeButton(true, i_TweenData);
}

void ExtendedButton_FadeAnim::FadeButton(bool i_Enable, const TweenData& i_TweenData, Action i_OnComplete) {
  engine::tween::Kill(FadeAnimID());
  ensureCaptured();
  engine::canvas::CanvasGroup* group = m_CanvasGroup.Get();
  if (!group) {
    if (i_OnComplete) i_OnComplete();
    return;
  }
  engine::Ref<engine::canvas::CanvasGroup> ref = group;
  engine::tween::Tween t = engine::tween::To([ref] { return ref ? ref->alpha() : 0.f; },
                                             [ref](float a) {
                                               if (ref) ref->SetAlpha(a);
                                             },
                                             i_Enable ? 1.f : 0.f, i_TweenData.Duration);
  t.SetEase(i_TweenData.Ease).SetDelay(i_TweenData.Delay).SetId(FadeAnimID()).SetTarget(this);
  if (i_OnComplete) t.OnComplete(std::move(i_OnComplete));
}

void ExtendedButton_FadeAnim::OnFadeAnimDelayCallback() {
  SetInteractable(true);
}

void ExtendedButton_FadeAnim::ResetState() {
  // Both jump to their end (the timer's call included); the base reset then leaves the button off.
  engine::tween::Complete(FadeDelayID());
  engine::tween::Complete(FadeAnimID());
  ExtendedButton::ResetState();
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::ExtendedButton_FadeAnim);
