#include "camera/virtual_camera_fov_controller.h"

#include "camera/camera_fov_size.h"
#include "platform/render/camera.h"

namespace QB::Game::Cameras {

void VirtualCameraFOVController::Start() {
  if (!m_VirtualCamera) m_VirtualCamera = GetComponent<engine::render::VirtualCamera>();
  if (engine::render::VirtualCamera* v = m_VirtualCamera.Get()) v->FieldOfView = CameraFOVSize::Instance()->GetFov();
}

void VirtualCameraFOVController::Reflect(engine::Reflector& r) { r.Field("m_VirtualCamera", m_VirtualCamera); }

}  // namespace QB::Game::Cameras

ENGINE_REGISTER_COMPONENT(QB::Game::Cameras::VirtualCameraFOVController);
