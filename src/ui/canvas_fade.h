#pragma once
// The full-screen overlay that covers the screen while the game resets: the game manager fades it in before the
// reset, and the reset event fades it out again. Covering at start-up, it uncovers after the configured delay.
// A (nearly) transparent overlay switches its image off so it never blocks a touch.
#include <functional>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/tween/tween.h"

namespace engine::canvas {
class Image;
}

namespace TovrinSDKSlim::UI {

class CanvasFade : public engine::Component {
 public:
  // Towards i_EndValue (1 = covering) with the configured time and colour; i_OnComplete runs when it gets there,
  // unless another fade replaces this one first.
  void Fade(float i_EndValue, std::function<void()> i_OnComplete);
  void Fade(float i_EndValue, float i_Time, const engine::Color& i_Color, std::function<void()> i_OnComplete);
  engine::canvas::Image* FadeImage() const { return m_FadeImage.Get(); }

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void resetCallback();

  std::function<void()> m_TweenCallback;
  engine::Ref<engine::canvas::Image> m_FadeImage;  // empty in the data: the image on this object
  engine::tween::Tween m_Tween;
  // From the first frame until destroyed, not per enabling: every reset must uncover the overlay, even one that
  // comes while it is hidden.
  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim::UI
