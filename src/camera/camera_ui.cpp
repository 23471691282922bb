/*
 * Fills an empty camera reference on waking from its own object, after the singleton base has done
 * its waking.
 */
#include "camera/camera_ui.h"

#include "platform/render/camera.h"

namespace QB::Game::Cameras {

void CameraUI::OnAwakeEvent() {
  Singleton::OnAwakeEvent();
  if (!Camera) Camera = GetComponent<engine::render::Camera>();
}

void CameraUI::Reflect(engine::Reflector& r) {
  Singleton::Reflect(r);
  r.Field("Camera", Camera);
}

}  // namespace QB::Game::Cameras

ENGINE_REGISTER_COMPONENT(QB::Game::Cameras::CameraUI);
