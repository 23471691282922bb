/*
 * Start finds the shot and sets its lens; LateUpdate then compares the singleton's current angle
 * with the last one applied and sets the lens again when they differ.
 */
#include "camera/virtual_camera_fov_controller.h"

#include "camera/camera_fov_size.h"
#include "platform/render/camera.h"

namespace QB::Game::Cameras {

void VirtualCameraFOVController::Start() {
  if (!m_VirtualCamera) m_VirtualCamera = GetComponent<engine::render::VirtualCamera>();
  apply();
}

void VirtualCameraFOVController::LateUpdate() {
  // m_Applied stays at -1 until a virtual camera has been found, so without one this does nothing.
  if (m_Applied >= 0 && CameraFOVSize::Instance()->GetFov() != m_Applied) apply();
}

void VirtualCameraFOVController::apply() {
  engine::render::VirtualCamera* v = m_VirtualCamera.Get();
  if (!v) return;
  m_Applied = CameraFOVSize::Instance()->GetFov();
  v->FieldOfView = m_Applied;
}

void VirtualCameraFOVController::Reflect(engine::Reflector& r) { r.Field("m_VirtualCamera", m_VirtualCamera); }

}  // namespace QB::Game::Cameras

ENGINE_REGISTER_COMPONENT(QB::Game::Cameras::VirtualCameraFOVController);
