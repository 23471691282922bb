#include "ui/canvas_fade.h"

#include "platform/engine/type_registry.h"

namespace TovrinSDKSlim::UI {

void CanvasFade::Fade(float i_Target, std::function<void()> i_OnComplete) {
  if (i_OnComplete) i_OnComplete();
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::CanvasFade);
