/*
 * Shared base of the canvas graphics. PopulateMesh turns the RectTransform's rectangle into
 * triangles carrying only the graphic's own colour, without the tint. The tint is never advanced
 * frame by frame: CrossFadeColor stores its end points and start time, and tintColor works out the
 * current value on request.
 */
#include "platform/canvas/graphic.h"

#include "platform/canvas/canvas.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace engine::canvas {

Color Multiply(const Color& a, const Color& b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

RectTransform* Graphic::rectTransform() const {
  return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
  for (Transform* t = &transform(); t; t = t->parent())
    if (Canvas* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) return c;
  return nullptr;
}

void Graphic::AddQuad(std::vector<UIVertex>& out, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax,
                      const Color& c) {
  UIVertex q[4] = {{min, uvMin, c},
                   {{min.x, max.y}, {uvMin.x, uvMax.y}, c},
                   {max, uvMax, c},
                   {{max.x, min.y}, {uvMax.x, uvMin.y}, c}};
  // Corners 0 and 2 are shared, so the two triangles meet along the diagonal from min to max.
  for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(q[i]);
}

void Graphic::PopulateMesh(std::vector<UIVertex>& out) const {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Rect r = rt->rect();
  AddQuad(out, r.min(), r.max(), {0, 0}, {1, 1}, m_Color);
}

Color Graphic::tintColor() const {
  // A fade without duration is already at its target; returning here also avoids the division by
  // zero below.
  if (m_Tint.duration <= 0) return m_Tint.to;
  double now = m_Tint.realTime ? Time::unscaledTime() : Time::time();
  return Color::Lerp(m_Tint.from, m_Tint.to, float((now - m_Tint.start) / m_Tint.duration));
}

void Graphic::CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale) {
  // Read before the fields change, so a fade that interrupts another starts from the colour
  // reached so far and does not jump.
  Color now = tintColor();
  m_Tint.from = now;
  m_Tint.to = target;
  m_Tint.duration = duration;
  m_Tint.realTime = ignoreTimeScale;
  m_Tint.start = ignoreTimeScale ? Time::unscaledTime() : Time::time();
}

void Graphic::Reflect(Reflector& r) {
  r.Field("m_Color", m_Color);
  r.Field("m_RaycastTarget", m_RaycastTarget);
}

}  // namespace engine::canvas
