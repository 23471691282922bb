#pragma once
// Cameras. `Camera` is what the screen shows from; `VirtualCamera` is a shot (follow target, framing distance, field
// of view) that takes over the view while it is enabled, the most recently enabled one winning. Headless these are
// data only: the window's camera rig blends between shots and draws.
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine::render {

class Camera : public Component {
 public:
  // The first enabled camera on an active object tagged "MainCamera".
  static Camera* main();

  float fieldOfView = 60.f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 500.f;
  bool orthographic = false;
  float orthographicSize = 5.f;
  Color backgroundColor{0.53f, 0.78f, 0.95f, 1.f};

  void Reflect(Reflector& r) override;

 protected:
  // Enabled cameras keep a list of themselves: main() is asked every frame and must not search the scene.
  void OnEnable() override;
  void OnDisable() override;
};

class VirtualCamera : public Component {
 public:
  Ref<Transform> Follow;
  Ref<Transform> LookAt;
  Vector3 FollowOffset{0, 18, -14};  // from the followed point, in world axes
  float FieldOfView = 50.f;
  int Priority = 10;

  // Enable order decides which live shot wins: the latest one enabled.
  uint64_t ActivationStamp() const { return m_Stamp; }
  void Reflect(Reflector& r) override;

 protected:
  void OnEnable() override;

 private:
  uint64_t m_Stamp = 0;
};

}  // namespace engine::render
