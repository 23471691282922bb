#pragma once
// Keeps its object's forward axis pointed at the camera (labels and bars that must face the player).
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace QB::Game::Objects {

class LookToCamera : public engine::Component {
 public:
  // The tag of the camera the screen shows from.
  static constexpr const char* k_MainCameraTag = "MainCamera";

  void Reflect(engine::Reflector& r) override { r.Field("m_Camera", m_Camera); }

 protected:
  void Start() override;
  void Update() override;

  engine::Ref<engine::Transform> m_Camera;  // when empty on the first frame: the first active object tagged MainCamera
};

}  // namespace QB::Game::Objects
