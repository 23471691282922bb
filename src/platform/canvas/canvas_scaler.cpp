/*
 * Turns a screen size into a canvas scale factor and has the canvas lay itself out again when a
 * setting changes. Canvas::scaleFactor calls ScaleFactorFor during that layout, so a setter must
 * store its value before it calls refresh.
 */
#include "platform/canvas/canvas_scaler.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/canvas.h"
#include "platform/engine/game_object.h"

namespace engine::canvas {

void CanvasScaler::SetUiScaleMode(eScaleMode m) {
  m_UiScaleMode = m;
  refresh();
}
void CanvasScaler::SetReferenceResolution(Vector2 r) {
  m_ReferenceResolution = r;
  refresh();
}
void CanvasScaler::SetScreenMatchMode(eScreenMatchMode m) {
  m_ScreenMatchMode = m;
  refresh();
}
void CanvasScaler::SetMatchWidthOrHeight(float match) {
  m_MatchWidthOrHeight = Mathf::Clamp01(match);
  refresh();
}
void CanvasScaler::SetScaleFactor(float f) {
  m_ScaleFactor = f;
  refresh();
}

float CanvasScaler::ScaleFactorFor(Vector2 screen) const {
  if (m_UiScaleMode == eScaleMode::ConstantPixelSize) return m_ScaleFactor;
  // The floor of 1 keeps a zero or negative reference side from dividing by zero or turning the
  // ratio negative.
  float byWidth = screen.x / std::max(m_ReferenceResolution.x, 1.f);
  float byHeight = screen.y / std::max(m_ReferenceResolution.y, 1.f);
  switch (m_ScreenMatchMode) {
    case eScreenMatchMode::Expand:
      return std::min(byWidth, byHeight);
    case eScreenMatchMode::Shrink:
      return std::max(byWidth, byHeight);
    case eScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // In log space, so that doubling one side and halving the other cancel out at 0.5.
  float t = Mathf::Clamp01(m_MatchWidthOrHeight);
  // A 2160 x 1920 screen against 1080 x 1920 has ratios 2 and 1; a match of 0.5 gives 2^0.5, about
  // 1.41.
  return std::exp2(Mathf::LerpUnclamped(std::log2(byWidth), std::log2(byHeight), t));
}

void CanvasScaler::refresh() {
  if (Canvas* c = GetComponent<Canvas>(); c && c->isActiveAndEnabled()) c->RefreshLayout();
}

// Values read here are stored unclamped; ScaleFactorFor clamps the match itself.
void CanvasScaler::Reflect(Reflector& r) {
  r.Field("m_UiScaleMode", m_UiScaleMode);
  r.Field("m_ReferenceResolution", m_ReferenceResolution);
  r.Field("m_ScreenMatchMode", m_ScreenMatchMode);
  r.Field("m_MatchWidthOrHeight", m_MatchWidthOrHeight);
  r.Field("m_ScaleFactor", m_ScaleFactor);
}

}  // namespace engine::canvas

ENGINE_REGISTER_COMPONENT(engine::canvas::CanvasScaler);
