#include "platform/render/camera.h"

#include <vector>

#include "platform/engine/game_object.h"

namespace engine::render {

namespace {
std::vector<Camera*>& enabledCameras() {
  static std::vector<Camera*> list;
  return list;
}
}  // namespace

Camera* Camera::main() {
  for (Camera* c : enabledCameras())
    if (c->CompareTag("MainCamera")) return c;
  return nullptr;
}

void Camera::OnEnable() { enabledCameras().push_back(this); }
void Camera::OnDisable() { std::erase(enabledCameras(), this); }

void Camera::Reflect(Reflector& r) {
  r.Field("fieldOfView", fieldOfView);
  r.Field("nearClipPlane", nearClipPlane);
  r.Field("farClipPlane", farClipPlane);
  r.Field("orthographic", orthographic);
  r.Field("orthographicSize", orthographicSize);
  r.Field("backgroundColor", backgroundColor);
}

void VirtualCamera::OnEnable() {
  static uint64_t s_NextStamp = 1;
  m_Stamp = s_NextStamp++;
}

void VirtualCamera::Reflect(Reflector& r) {
  r.Field("Follow", Follow);
  r.Field("LookAt", LookAt);
  r.Field("FollowOffset", FollowOffset);
  r.Field("FieldOfView", FieldOfView);
  r.Field("Priority", Priority);
}

}  // namespace engine::render

ENGINE_REGISTER_COMPONENT(engine::render::Camera);
ENGINE_REGISTER_COMPONENT(engine::render::VirtualCamera);
