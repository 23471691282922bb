/*
 * Scales the shot's framing distance from the screen's aspect and the lens's angle. Start and
 * LateUpdate share apply, which recomputes when the size or the lens has changed since the last
 * time.
 */
#include "camera/virtual_camera_width_fit.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/screen.h"
#include "platform/engine/math.h"
#include "platform/render/camera.h"

namespace QB::Game::Cameras {

float VirtualCameraWidthFit::DistanceScale(float i_Aspect, float i_FieldOfView) const {
  // The clamp keeps the half angle between 0.5 and 85 degrees, where the tangent is positive and
  // finite.
  auto halfHeight = [](float fov) { return std::tan(std::clamp(fov, 1.f, 170.f) * 0.5f * engine::Mathf::Deg2Rad); };
  // The view's shorter side at one unit of distance: the width on tall screens, the height on wide ones.
  auto shorterSide = [&](float aspect, float fov) { return halfHeight(fov) * std::min(1.f, aspect); };
  float now = shorterSide(i_Aspect, i_FieldOfView);
  if (now <= 0 || i_Aspect <= 0) return 1;
  // On a 16:9 screen at 60 degrees the tangents cancel, leaving 1.08 * 0.5625 / 1 = 0.6075. On the
  // reference screen the ratio is 1.08, which the cap brings to 1, so the shot never moves further
  // out.
  return std::min(1.f, m_Margin * shorterSide(m_ReferenceAspect, m_ReferenceFieldOfView) / now);
}

void VirtualCameraWidthFit::Start() {
  if (!m_VirtualCamera) m_VirtualCamera = GetComponent<engine::render::VirtualCamera>();
  apply();
}

void VirtualCameraWidthFit::LateUpdate() { apply(); }

void VirtualCameraWidthFit::apply() {
  engine::render::VirtualCamera* v = m_VirtualCamera.Get();
  // Returning before the size is remembered lets a framing body that appears later still get its
  // scale.
  if (!v || !v->GetFramingTransposer()) return;
  int w = engine::canvas::Screen::width(), h = engine::canvas::Screen::height();
  // The lens is compared too, since its angle can change after this component's Start.
  if (w == m_WidthOld && h == m_HeightOld && v->FieldOfView == m_FovOld) return;
  m_WidthOld = w, m_HeightOld = h, m_FovOld = v->FieldOfView;
  if (w <= 0 || h <= 0) return;
  v->GetFramingTransposer()->m_DistanceScale = DistanceScale(float(w) / float(h), v->FieldOfView);
}

void VirtualCameraWidthFit::Reflect(engine::Reflector& r) {
  r.Field("m_VirtualCamera", m_VirtualCamera);
  r.Field("m_ReferenceAspect", m_ReferenceAspect);
  r.Field("m_ReferenceFieldOfView", m_ReferenceFieldOfView);
  r.Field("m_Margin", m_Margin);
}

}  // namespace QB::Game::Cameras

ENGINE_REGISTER_COMPONENT(QB::Game::Cameras::VirtualCameraWidthFit);
