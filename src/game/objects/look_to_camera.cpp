/*
 * Finds the camera's transform once in Start, unless one is already assigned, and turns towards it
 * in Update. If the search finds nothing, it is not repeated and the rotation stays untouched.
 */
#include "game/objects/look_to_camera.h"

#include "platform/engine/game_object.h"

namespace QB::Game::Objects {

void LookToCamera::Start() {
  if (m_Camera) return;
  for (engine::GameObject* go : engine::Runtime::Current().Objects()) {
    if (go->activeInHierarchy() && !go->IsDestroying() && go->CompareTag(k_MainCameraTag)) {
      m_Camera = &go->transform();
      return;
    }
  }
}

void LookToCamera::Update() {
  if (engine::Transform* camera = m_Camera.Get()) transform().LookAt(camera->position());
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::LookToCamera);
