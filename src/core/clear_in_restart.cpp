#include "core/clear_in_restart.h"

#include <vector>

#include "core/game_manager_base.h"
#include "platform/engine/game_object.h"

namespace QB::Game::Managers {

using TovrinSDKSlim::GameManagerV1::GameManagerBase;

// Subscribed from the first frame until destruction, so it keeps clearing while disabled.
void ClearInRestart::Start() {
  m_Subscriptions.Add(GameManagerBase::OnGameReset, this, &ClearInRestart::gameResetCallback);
}

void ClearInRestart::OnDestroy() {
  m_Subscriptions.Clear();
}

void ClearInRestart::gameResetCallback() {
  std::vector<engine::Transform*> children = transform().children();
  for (engine::Transform* child : children) engine::Destroy(&child->gameObject());
}

}  // namespace QB::Game::Managers

ENGINE_REGISTER_COMPONENT(QB::Game::Managers::ClearInRestart);
