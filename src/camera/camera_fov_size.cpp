/*
 * Start applies the fitted angle once, then Update polls the screen size and writes to the camera
 * when it differs from the remembered one. GetFov works from that same remembered size.
 */
#include "camera/camera_fov_size.h"

#include "platform/canvas/screen.h"
#include "platform/render/camera.h"

namespace QB::Game::Cameras {

namespace Screen = engine::canvas::Screen;

void CameraFOVSize::OnAwakeEvent() {
  Singleton::OnAwakeEvent();
  if (!Camera) Camera = GetComponent<engine::render::Camera>();
}

void CameraFOVSize::Start() {
  Singleton::Start();
  applyIfResized();
}

void CameraFOVSize::Update() { applyIfResized(); }

void CameraFOVSize::applyIfResized() {
  int w = Screen::width(), h = Screen::height();
  if (w == m_WidthOld && h == m_HeightOld) return;
  m_WidthOld = w;
  m_HeightOld = h;
  if (engine::render::Camera* cam = Camera.Get()) cam->fieldOfView = GetFov();
}

float CameraFOVSize::GetFov() {
  if (m_FOVOriginal < 0) m_FOVOriginal = k_FOVOriginal;
  int w = m_WidthOld, h = m_HeightOld;
  // Both sizes are 0 until applyIfResized first runs, so an earlier caller gets the live screen
  // size.
  if (w <= 0 || h <= 0) w = Screen::width(), h = Screen::height();
  if (w <= 0 || h <= 0) return m_FOVOriginal;
  float aspect = float(w) / float(h);
  // With the defaults, a 1080 by 2400 screen has aspect 0.45 and gets 0.56 * 60 / 0.45, about 74.7
  // degrees.
  return aspect < MinWH ? MinWH * m_FOVOriginal / aspect : m_FOVOriginal;
}

void CameraFOVSize::Reflect(engine::Reflector& r) {
  Singleton::Reflect(r);
  r.Field("Camera", Camera);
  r.Field("MinWH", MinWH);
}

}  // namespace QB::Game::Cameras

ENGINE_REGISTER_COMPONENT(QB::Game::Cameras::CameraFOVSize);
