#pragma once
// The camera the user interface is drawn through, reachable from anywhere; it never moves with the shots.
#include "core/singleton.h"
#include "platform/engine/object.h"

namespace engine::render {
class Camera;
}

namespace QB::Game::Cameras {

class CameraUI : public TovrinSDKSlim::Singleton<CameraUI> {
 public:
  engine::Ref<engine::render::Camera> Camera;  // empty in the data: the one on this object

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnAwakeEvent() override;
};

}  // namespace QB::Game::Cameras
