#include "game/objects/tween_disabler.h"

#include "platform/engine/game_object.h"
#include "platform/tween/tween.h"

namespace QB::Game::Objects {

void TweenDisabler::OnDisable() { completeTweens(); }

void TweenDisabler::OnDestroy() { completeTweens(); }

void TweenDisabler::completeTweens() {
  // At shutdown there is nothing to finish for, and completion callbacks would run amid the teardown.
  if (!engine::Runtime::HasCurrent() || engine::Runtime::Current().IsQuitting()) return;
  engine::tween::KillTarget(&transform(), true);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::TweenDisabler);
