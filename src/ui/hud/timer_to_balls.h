#pragma once
// The countdown ring before the ball battle: full when shown, emptying as the countdown runs.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace engine::canvas {
class Image;
}

namespace TovrinSDKSlim::UI {

class TimerToBalls : public engine::Component {
 public:
  // Raised by the game's countdown with its progress (0 at the start, 1 when it ends); the game's countdown class
  // names it as its own progression event.
  inline static engine::Event<float> OnProgressionUpdated;

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void progressionUpdated(float i_Progression);

  engine::Ref<engine::canvas::Image> m_Progression;  // drawn with a radial fill
  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim::UI
