/*
 * Watches the screen size each frame and, when it changes, turns the new aspect into a
 * width-or-height match for the canvas scaler. The last size seen is the only state, so frames
 * without a resize cost just a comparison.
 */
#include "ui/dynamic_canvas_scaler.h"

#include "platform/canvas/canvas_scaler.h"
#include "platform/canvas/screen.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace TovrinSDKSlim::UI {

namespace {
float inverseLerp(float a, float b, float v) { return a == b ? 0.f : engine::Mathf::Clamp01((v - a) / (b - a)); }
}  // namespace

// Two linear ranges that meet at 0.5, each clamped at its outer end. With the default limits an
// aspect of 0.5 lies about 0.38 into the lower range and gives 0.19; 0.65 gives about 0.73.
float DynamicCanvasScaler::MatchFor(float i_Aspect) const {
  if (i_Aspect > m_MaxAspect) return engine::Mathf::Lerp(0.5f, 1.f, inverseLerp(m_MaxAspect, m_MaxAspectIpad, i_Aspect));
  return engine::Mathf::Lerp(0.f, 0.5f, inverseLerp(m_MinAspect, m_MaxAspect, i_Aspect));
}

void DynamicCanvasScaler::Awake() {
  if (!m_CanvasScaler) m_CanvasScaler = GetComponent<engine::canvas::CanvasScaler>();
}

// The camera's pixel size is the screen's: every camera here draws the whole screen.
void DynamicCanvasScaler::Update() {
  int w = engine::canvas::Screen::width(), h = engine::canvas::Screen::height();
  if (w == m_OldWidth && h == m_Oldheight) return;
  m_OldWidth = w, m_Oldheight = h;
  if (h <= 0) return;
  if (engine::canvas::CanvasScaler* scaler = m_CanvasScaler.Get()) scaler->SetMatchWidthOrHeight(MatchFor(float(w) / float(h)));
}

void DynamicCanvasScaler::Reflect(engine::Reflector& r) {
  r.Field("m_CanvasScaler", m_CanvasScaler);
  r.Field("m_MinAspect", m_MinAspect);
  r.Field("m_MaxAspect", m_MaxAspect);
  r.Field("m_MaxAspectIpad", m_MaxAspectIpad);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::DynamicCanvasScaler);
