#pragma once
// Finishes the tweens that move its object when the object is switched off or destroyed, so it never comes back,
// or leaves behind, a half-played animation.
#include "platform/engine/component.h"

namespace QB::Game::Objects {

class TweenDisabler : public engine::Component {
 protected:
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void completeTweens();
};

}  // namespace QB::Game::Objects
