#include "core/level_spawner.h"

#include <vector>

#include "core/game_manager_base.h"
#include "platform/engine/game_object.h"
#include "platform/engine/template.h"

namespace QB::Game::Managers {

using TovrinSDKSlim::GameManagerV1::GameManagerBase;

void LevelSpawner::OnEnable() {
  m_Subscriptions.Add(GameManagerBase::OnGameReset, this, &LevelSpawner::spawn);
}

void LevelSpawner::OnDisable() {
  m_Subscriptions.Clear();
}

void LevelSpawner::Start() {
  spawn();
}

void LevelSpawner::spawn() {
  // Copied first: the new level joins the same child list.
  std::vector<engine::Transform*> old = transform().children();
  // Switched off at once, not at the end of the frame with its destruction: the new level must not meet the old
  // one's ground, colliders or navigation surface (widened for the battle) while it builds.
  for (engine::Transform* child : old) {
    child->gameObject().SetActive(false);
    engine::Destroy(&child->gameObject());
  }
  engine::Instantiate(m_Template, &transform());
}

}  // namespace QB::Game::Managers

ENGINE_REGISTER_COMPONENT(QB::Game::Managers::LevelSpawner);
