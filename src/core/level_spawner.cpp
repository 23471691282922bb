#include "core/level_spawner.h"

#include <vector>

#include "core/game_manager_base.h"
#include "platform/engine/game_object.h"
#include "platform/engine/template.h"

namespace QB::Game::Managers {

using TovrinSDKSlim::GameManagerV1::GameManagerBase;

void LevelSpawner::OnEnable() {
  GameManagerBase::OnGameReset.Add(this, &LevelSpawner::spawn);
}

void LevelSpawner::OnDisable() {
  GameManagerBase::OnGameReset.Remove(this, &LevelSpawner::spawn);
}

void LevelSpawner::Start() {
  spawn();
}

void LevelSpawner::spawn() {
  // Copied first: the new level joins the same child list.
  std::vector<engine::Transform*> old = transform().children();
  for (engine::Transform* child : old) engine::Destroy(&child->gameObject());
  engine::Instantiate(m_Template, &transform());
}

}  // namespace QB::Game::Managers

ENGINE_REGISTER_COMPONENT(QB::Game::Managers::LevelSpawner);
