#include "platform/canvas/graphic.h"

#include "platform/canvas/canvas.h"
#include "platform/canvas/image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"

namespace engine::canvas {

RectTransform* Graphic::rectTransform() const {
  return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
  for (Transform* t = &transform(); t; t = t->parent())
    if (Canvas* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) return c;
  return nullptr;
}

void Graphic::Reflect(Reflector& r) {
  r.Field("m_Color", m_Color);
  r.Field("m_RaycastTarget", m_RaycastTarget);
}

void Image::SetFillAmount(float v) {
  m_FillAmount = Mathf::Clamp01(v);
}

void Image::Reflect(Reflector& r) {
  Graphic::Reflect(r);
  r.Field("m_Sprite", m_Sprite);
  r.Field("m_Type", m_Type);
  r.Field("m_FillMethod", m_FillMethod);
  r.Field("m_FillAmount", m_FillAmount);
  r.Field("m_FillOrigin", m_FillOrigin);
  r.Field("m_FillClockwise", m_FillClockwise);
  r.Field("m_PreserveAspect", m_PreserveAspect);
  if (r.IsReading()) m_FillAmount = Mathf::Clamp01(m_FillAmount);
}

}  // namespace engine::canvas

ENGINE_REGISTER_COMPONENT(engine::canvas::Image);
