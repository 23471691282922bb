#pragma once
// Fits the rendering camera's vertical field of view to the screen: on screens narrower than MinWH (width / height)
// the angle grows in inverse proportion to the aspect, so the width the shots were framed for stays on screen.
#include "core/singleton.h"
#include "platform/engine/object.h"

namespace engine::render {
class Camera;
}

namespace QB::Game::Cameras {

class CameraFOVSize : public TovrinSDKSlim::Singleton<CameraFOVSize> {
 public:
  static constexpr float k_FOVOriginal = 60.f;  // degrees; the camera's own setting is not used

  engine::Ref<engine::render::Camera> Camera;
  float MinWH = 0.56f;

  // Degrees, for the screen size last seen (or the current one before the first frame).
  float GetFov();

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnAwakeEvent() override;
  void Start() override;
  void Update() override;

 private:
  // Only on a change of size, so a field of view set by someone else in between stays until the screen changes.
  void applyIfResized();

  int m_WidthOld = 0;
  int m_HeightOld = 0;
  float m_FOVOriginal = -1.f;
};

}  // namespace QB::Game::Cameras
