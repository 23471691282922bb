#include "platform/render/camera_brain.h"

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace engine::render {

namespace {
// Smoothstep: starts and ends at rest, so neither end of a blend jolts.
float easeInOut(float t) { return t * t * (3.f - 2.f * t); }
}  // namespace

VirtualCamera* CameraBrain::PickLive() {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : VirtualCamera::Enabled()) {
    if (!v->isActiveAndEnabled()) continue;
    if (!best || v->Priority > best->Priority ||
        (v->Priority == best->Priority && v->ActivationStamp() > best->ActivationStamp()))
      best = v;
  }
  return best;
}

void CameraBrain::FixedUpdate() {
  if (m_UpdateMethod == eUpdateMethod::FixedUpdate) updateRig(Time::fixedDeltaTime());
}

void CameraBrain::LateUpdate() {
  if (m_UpdateMethod != eUpdateMethod::FixedUpdate) updateRig(Time::deltaTime());
}

void CameraBrain::OnDisable() {
  // Switched back on, the brain cuts to whatever is live then rather than blending from a stale shot.
  m_Active = nullptr;
  m_Blending = false;
}

void CameraBrain::updateRig(float dt) {
  Camera* camera = GetComponent<Camera>();
  Transform& t = transform();
  VirtualCamera* live = PickLive();
  if (!live) {
    m_Active = nullptr;
    m_Blending = false;
    return;
  }
  if (live != m_Active.Get()) {
    // A shot that replaces a live one blends. The first shot cuts, and so does one after a gap with none, or one
    // whose predecessor's object was switched off or destroyed (the old level, on a reset).
    VirtualCamera* old = m_Active.Get();
    bool blend = old && old->gameObject().activeInHierarchy() && m_DefaultBlend > 0;
    m_Active = live;
    live->InvalidateState();
    m_Blending = blend;
    if (blend) {
      m_BlendFrom = {t.position(), t.rotation(), camera ? camera->fieldOfView : live->FieldOfView};
      m_BlendElapsed = 0;
      m_BlendDuration = m_DefaultBlend;
    }
  }
  CameraPose pose = live->UpdateState(dt);
  if (m_Blending) {
    m_BlendElapsed += dt;
    float f = m_BlendElapsed / m_BlendDuration;
    if (f >= 1.f) {
      m_Blending = false;
    } else {
      pose = CameraPose::Lerp(m_BlendFrom, pose, easeInOut(f));
    }
  }
  t.SetPositionAndRotation(pose.position, pose.rotation);
  if (camera) camera->fieldOfView = pose.fieldOfView;
}

void CameraBrain::Reflect(Reflector& r) {
  r.Field("m_UpdateMethod", m_UpdateMethod);
  r.Field("m_DefaultBlend", m_DefaultBlend);
}

}  // namespace engine::render

ENGINE_REGISTER_COMPONENT(engine::render::CameraBrain);
