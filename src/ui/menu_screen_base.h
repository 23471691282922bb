#pragma once
// A screen: the root object of one full-screen view. Opening activates it and tells the menu manager; closing
// deactivates it. V2 screens first play the hide animations of their animated elements (MenuObject) and stay open
// until the longest of them has had time to finish.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace engine::canvas {
class Button;
}
namespace TovrinSDKSlim::UI {
class ExtendedButton;
}

namespace TovrinSDKSlim::MenuManagerV1 {

class MenuScreenBase : public engine::Component {
 public:
  // On a game reset the screen is deactivated (true) or activated (false).
  bool m_HideOnReset = true;

  // Collects the buttons below the screen, inactive ones included.
  virtual void SetRefs();
  virtual void Reset();
  virtual void Open();
  virtual void Close();
  virtual void SetButtonsInteractivity(bool i_Value);
  // Before a screen closes itself, so that no second tap is taken.
  virtual void ResetButtonsState();

  void Reflect(engine::Reflector& r) override;

 protected:
  virtual void OnScreenOpenStart();
  virtual void OpenAnim();
  virtual void OnScreenOpenEnd();
  virtual void OnScreenCloseStart();
  virtual void CloseAnim();
  virtual void OnScreenCloseEnd();
  void Awake() override { SetRefs(); }

  // Extended buttons are standard buttons too and are in both.
  std::vector<engine::Ref<engine::canvas::Button>> m_AllStandardButtons;
  std::vector<engine::Ref<UI::ExtendedButton>> m_AllExtendedButtons;
};

class MenuScreenBaseV2 : public MenuScreenBase {
 public:
  bool m_IsUseAnimationClose = true;

  void Reflect(engine::Reflector& r) override;

 protected:
  void CloseAnim() override;
  void OnScreenCloseEnd() override;

 private:
  engine::Routine closeRoutine(float i_Delay, bool i_IsUseAnimation);

  engine::RoutineHandle m_CloseAnimRoutine;
};

}  // namespace TovrinSDKSlim::MenuManagerV1
