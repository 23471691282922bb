#pragma once
// The countdown ring before the ball battle: full when shown, emptying as the countdown runs.
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace engine::canvas {
class Image;
}

namespace TovrinSDKSlim::UI {

class TimerToBalls : public engine::Component {
 public:
  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void progressionUpdated(float i_Progression);

  engine::Ref<engine::canvas::Image> m_Progression;  // drawn with a radial fill
};

}  // namespace TovrinSDKSlim::UI
