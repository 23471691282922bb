#pragma once
// Gives the virtual camera on its object the screen-fitted field of view (CameraFOVSize) when it starts: the shot's
// lens, not the rendering camera, decides what is seen while the shot is live. A phone's screen keeps its shape for a
// level; a desktop window may be resized in the middle of one, so the lens follows when the fitted angle changes.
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
  void LateUpdate() override;

 private:
  void apply();

  engine::Ref<engine::render::VirtualCamera> m_VirtualCamera;  // empty: the one on this object
  float m_Applied = -1;  // the fitted angle last given to the lens
};

}  // namespace QB::Game::Cameras
