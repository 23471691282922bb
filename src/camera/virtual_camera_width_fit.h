#pragma once
// Keeps a framing shot showing as much of the arena on any screen as on the portrait screen it was tuned for. A
// shot's distance is set so the arena's width fills a 9:16 screen; on a wider screen the height becomes the tighter
// side, so the same distance would leave the arena small in the middle: the shot comes closer by the ratio of the
// shorter screen sides' view widths. Screens narrower than the reference are left to CameraFOVSize, which widens the
// field of view instead.
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace engine::render {
class VirtualCamera;
}

namespace QB::Game::Cameras {

class VirtualCameraWidthFit : public engine::Component {
 public:
  // The scale for a screen of the given aspect (width / height) and vertical field of view, in degrees.
  float DistanceScale(float i_Aspect, float i_FieldOfView) const;
  void Reflect(engine::Reflector& r) override;

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  void apply();

  engine::Ref<engine::render::VirtualCamera> m_VirtualCamera;  // empty: the one on this object
  float m_ReferenceAspect = 0.5625f;                          // width / height the shot was tuned on
  float m_ReferenceFieldOfView = 60;                          // degrees, vertical, on that screen
  // Seen from above at a slant the near rim takes more of the height than the far one: a little more room.
  float m_Margin = 1.08f;
  int m_WidthOld = 0, m_HeightOld = 0;
  float m_FovOld = 0;
};

}  // namespace QB::Game::Cameras
