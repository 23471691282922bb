#pragma once
// An on/off switch: a tap slides the knob (the ImageToggle's object) to the on or off node and swaps its images.
// Its parts are found below it by kind and name when the data leaves them out.
#include <functional>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/tween/tween.h"

namespace engine {
class Transform;
namespace canvas {
class Button;
class Text;
}  // namespace canvas
}  // namespace engine

namespace TovrinSDKSlim::UI {

class ImageToggle;

class ToggleButton : public engine::Component {
 public:
  using ToggleCallback = std::function<void(bool)>;

  // Raised with the new state on every change.
  engine::Event<bool> OnToggle;

  // The handler in place before this call hears the state set here; the new one only later changes.
  void Set(const std::string& i_Title, bool i_State, ToggleCallback i_Callback);
  void SetState(bool i_On, bool i_Animate);
  bool IsOn() const { return m_isOn; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnButtonDown();

 private:
  engine::Ref<engine::canvas::Button> m_Button;
  engine::Ref<engine::canvas::Text> m_Title;
  engine::Ref<ImageToggle> m_ToggleImage;
  engine::Ref<engine::Transform> m_OffPosition;
  engine::Ref<engine::Transform> m_OnPosition;
  bool m_isOn = false;
  engine::tween::Tween m_KnobTween;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim::UI
