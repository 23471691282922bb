#pragma once
// Flips the stored vibration setting when tapped and shows it on its image toggle.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace TovrinSDKSlim::UI {

class ExtendedButton;
class ImageToggle;

class VibrationButton : public engine::Component {
 public:
  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void onClick();

  engine::Ref<ExtendedButton> m_VibrationButton;
  engine::Ref<ImageToggle> m_VibrationImageToggle;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim::UI
