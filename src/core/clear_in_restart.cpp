#include "core/clear_in_restart.h"

#include <vector>

#include "core/game_manager_base.h"
#include "platform/engine/game_object.h"

namespace QB::Game::Managers {

using TovrinSDKSlim::GameManagerV1::GameManagerBase;

// Subscribed from the first frame until destruction, so it keeps clearing while disabled.
void ClearInRestart::Start() {
  GameManagerBase::OnGameReset.Add(this, &ClearInRestart::gameResetCallback);
}

void ClearInRestart::OnDestroy() {
  GameManagerBase::OnGameReset.Remove(this, &ClearInRestart::gameResetCallback);
}

void ClearInRestart::gameResetCallback() {
  std::vector<engine::Transform*> children = transform().children();
  for (engine::Transform* child : children) engine::Destroy(&child->gameObject());
}

}  // namespace QB::Game::Managers

ENGINE_REGISTER_COMPONENT(QB::Game::Managers::ClearInRestart);
