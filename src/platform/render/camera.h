#pragma once
// Cameras. `Camera` is what the screen shows from. `VirtualCamera` is a shot (what to follow, how far back, which
// lens) that takes over the view while it is enabled; the `CameraBrain` on the main camera (camera_brain.h) picks the
// live shot each frame and moves the camera there. All of it runs headless too: the gameplay code steers by the main
// camera's rotation.
#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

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

// Where a camera stands, which way it looks and its vertical field of view in degrees.
struct CameraPose {
  Vector3 position;
  Quaternion rotation;
  float fieldOfView = 60.f;

  // Position and field of view linearly, rotation along the shorter arc.
  static CameraPose Lerp(const CameraPose& a, const CameraPose& b, float t);
};

class VirtualCamera : public Component {
 public:
  // How the shot places the camera relative to Follow.
  enum class eBody {
    // Behind the tracked point along the shot's own rotation: the virtual camera's object gives the view angle.
    FramingTransposer,
    // At the tracked point plus FollowOffset (world axes), turned towards LookAt when there is one.
    FollowOffset,
  };
  struct FramingTransposer {
    float m_CameraDistance = 20;    // world units from the tracked point, back along the view
    Vector3 m_TrackedObjectOffset;  // world axes, added to the followed position (aim above the feet)
    // Multiplies the distance without touching it (the game fits shots to the screen's shape with it, while other
    // code tweens m_CameraDistance); 1 as tuned.
    float m_DistanceScale = 1;
    void Reflect(Reflector& r);
  };

  // Without a Follow target the camera stands where the virtual camera's object is.
  Ref<Transform> Follow;
  Ref<Transform> LookAt;
  Vector3 FollowOffset{0, 18, -14};
  float FieldOfView = 50.f;  // vertical, degrees
  int Priority = 10;
  eBody Body = eBody::FramingTransposer;
  // Share of the target's travel away from this object's position that the shot takes: 1 follows the target, less
  // keeps an overview over this object (the arena's centre) that leans towards it.
  float FollowWeight = 1.f;
  // Seconds; the tracked point closes 63% of its gap to the target per Damping (exponential, so the same on any frame
  // rate). 0 follows rigidly.
  float Damping = 0.f;

  // Null while the shot has another body.
  FramingTransposer* GetFramingTransposer() { return Body == eBody::FramingTransposer ? &m_Framing : nullptr; }
  // Enable order decides among live shots of equal priority: the latest one enabled wins.
  uint64_t ActivationStamp() const { return m_Stamp; }
  // Every enabled virtual camera, in no particular order.
  static const std::vector<VirtualCamera*>& Enabled();

  // The pose the shot shows now, after dt seconds of damping.
  CameraPose UpdateState(float dt);
  // The next UpdateState lands on the target at once instead of gliding from an old tracked point.
  void InvalidateState() { m_HasState = false; }

  void Reflect(Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  FramingTransposer m_Framing;
  uint64_t m_Stamp = 0;
  Vector3 m_Tracked;
  bool m_HasState = false;
};

}  // namespace engine::render

namespace engine {
template <>
struct EnumNames<render::VirtualCamera::eBody> {
  static constexpr const char* const k_Names[] = {"FramingTransposer", "FollowOffset"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 2;
};
}  // namespace engine
