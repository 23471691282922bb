/*
 * Keeps the lists of enabled cameras and shots for each runtime, and works out the pose a shot
 * shows. Components join a list in OnEnable and leave it in OnDisable, so Camera::main and Enabled
 * read the lists directly. UpdateState moves a tracked point that persists between calls, then
 * derives position and rotation from it; it writes to no transform or Camera, which is left to the
 * caller.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace engine::render {

namespace {
// Each runtime keeps its own lists.
struct EnabledCameras {
  std::vector<Camera*> cameras;
  std::vector<VirtualCamera*> virtualCameras;
};
std::vector<Camera*>& enabledCameras() { return Runtime::Current().Service<EnabledCameras>().cameras; }
std::vector<VirtualCamera*>& enabledVirtualCameras() {
  return Runtime::Current().Service<EnabledCameras>().virtualCameras;
}
}  // namespace

Camera* Camera::main() {
  if (!Runtime::HasCurrent()) return nullptr;
  for (Camera* c : enabledCameras())
    if (c->CompareTag("MainCamera")) return c;
  return nullptr;
}

void Camera::OnEnable() { enabledCameras().push_back(this); }
void Camera::OnDisable() { std::erase(enabledCameras(), this); }

void Camera::Reflect(Reflector& r) {
  r.Field("fieldOfView", fieldOfView);
  r.Field("nearClipPlane", nearClipPlane);
  r.Field("farClipPlane", farClipPlane);
  r.Field("orthographic", orthographic);
  r.Field("orthographicSize", orthographicSize);
  r.Field("backgroundColor", backgroundColor);
}

CameraPose CameraPose::Lerp(const CameraPose& a, const CameraPose& b, float t) {
  return {Vector3::Lerp(a.position, b.position, t), Quaternion::Slerp(a.rotation, b.rotation, t),
          Mathf::Lerp(a.fieldOfView, b.fieldOfView, t)};
}

void VirtualCamera::FramingTransposer::Reflect(Reflector& r) {
  r.Field("m_CameraDistance", m_CameraDistance);
  r.Field("m_TrackedObjectOffset", m_TrackedObjectOffset);
}

const std::vector<VirtualCamera*>& VirtualCamera::Enabled() {
  // Gives the reference something to point at when there is no runtime. Otherwise the caller holds
  // the live list, which changes as shots are switched on or off.
  static const std::vector<VirtualCamera*> s_None;
  return Runtime::HasCurrent() ? enabledVirtualCameras() : s_None;
}

void VirtualCamera::OnEnable() {
  static uint64_t s_NextStamp = 1;
  // The counter is shared by all runtimes and grows with each enable, so a shot switched off and
  // on again counts as the latest.
  m_Stamp = s_NextStamp++;
  m_HasState = false;
  enabledVirtualCameras().push_back(this);
}

void VirtualCamera::OnDisable() { std::erase(enabledVirtualCameras(), this); }

CameraPose VirtualCamera::UpdateState(float dt) {
  const Transform& self = transform();
  CameraPose pose{self.position(), self.rotation(), FieldOfView};
  const Transform* follow = Follow.Get();
  if (!follow) {
    // Forgetting the tracked point makes a later target start with a snap, not a glide from the
    // old place.
    m_HasState = false;
    return pose;
  }
  Vector3 aim = follow->position();
  // With a weight of 0.25, this object at x = 0 and the target at x = 8, the aim is x = 2.
  if (FollowWeight != 1.f) aim = self.position() + (aim - self.position()) * FollowWeight;
  if (!m_HasState || Damping <= 0) {
    m_Tracked = aim;
  } else if (dt > 0) {
    // Damping 0.5 and dt 0.1 close 1 - exp(-0.2), about 18% of the gap.
    m_Tracked += (aim - m_Tracked) * (1.f - std::exp(-dt / Damping));
  }
  m_HasState = true;

  switch (Body) {
    case eBody::FramingTransposer: {
      Vector3 point = m_Tracked + m_Framing.m_TrackedObjectOffset;
      pose.position = point - pose.rotation * Vector3::forward() * (m_Framing.m_CameraDistance * m_Framing.m_DistanceScale);
      break;
    }
    case eBody::FollowOffset: {
      pose.position = m_Tracked + FollowOffset;
      if (const Transform* look = LookAt.Get()) {
        Vector3 dir = look->position() - pose.position;
        // With the camera on top of its target there is no direction to look in, so the object's
        // own rotation stays.
        if (dir.sqrMagnitude() > 1e-8f) pose.rotation = Quaternion::LookRotation(dir);
      }
      break;
    }
  }
  return pose;
}

void VirtualCamera::Reflect(Reflector& r) {
  r.Field("Follow", Follow);
  r.Field("LookAt", LookAt);
  r.Field("FollowOffset", FollowOffset);
  r.Field("FieldOfView", FieldOfView);
  r.Field("Priority", Priority);
  r.Field("Body", Body);
  r.Field("FramingTransposer", m_Framing);
  r.Field("FollowWeight", FollowWeight);
  r.Field("Damping", Damping);
}

}  // namespace engine::render

ENGINE_REGISTER_COMPONENT(engine::render::Camera);
ENGINE_REGISTER_COMPONENT(engine::render::VirtualCamera);
