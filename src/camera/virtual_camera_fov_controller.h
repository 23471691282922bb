#pragma once
// Gives the virtual camera on its object the screen-fitted field of view (CameraFOVSize) once, when it starts: the
// shot's lens, not the rendering camera, decides what is seen while the shot is live.
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace engine::render {
class VirtualCamera;
}

namespace QB::Game::Cameras {

class VirtualCameraFOVController : public engine::Component {
 public:
  void Reflect(engine::Reflector& r) override;

 protected:
  void Start() override;

 private:
  engine::Ref<engine::render::VirtualCamera> m_VirtualCamera;  // empty: the one on this object
};

}  // namespace QB::Game::Cameras
