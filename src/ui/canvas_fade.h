#pragma once
// The full-screen overlay that covers the screen while the game resets. Until the overlay is drawn a fade completes
// at once, so the reset that waits for it still runs in the same call.
#include <functional>

#include "platform/engine/component.h"

namespace TovrinSDKSlim::UI {

class CanvasFade : public engine::Component {
 public:
  // Fades towards i_Target (1 = covering) and then calls i_OnComplete once.
  void Fade(float i_Target, std::function<void()> i_OnComplete);
};

}  // namespace TovrinSDKSlim::UI
