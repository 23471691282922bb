#pragma once
// A button that fades in after a delay once set up (the no-thanks buttons): invisible and untappable through the
// delay, tappable as soon as its fade begins.
#include "core/tween_data.h"
#include "ui/buttons/extended_button.h"

namespace TovrinSDKSlim::UI {

class ExtendedButton_FadeAnim : public ExtendedButton {
 public:
  using ExtendedButton::Setup;
  void Setup(const TweenData& i_TweenData, Action i_OnClick = {}, PointerAction i_OnDownEvent = {},
             PointerAction i_OnUpEvent = {}, PointerAction i_OnBeginDragEvent = {}, PointerAction i_OnDragEvent = {},
             PointerAction i_OnEndDragEvent = {});
  virtual void FadeButton(bool i_Enable, const TweenData& i_TweenData, Action i_OnComplete = {});
  void ResetState() override;

  // Tween ids of this button's delay and fade, apart from each other and from every other button's.
  int FadeDelayID() const;
  int FadeAnimID() const;

 protected:
  virtual void OnFadeAnimDelayCallback();
};

}  // namespace TovrinSDKSlim::UI
