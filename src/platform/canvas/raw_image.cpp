/*
 * Takes in finished pixel buffers and draws the current one as a single textured quad, fitted to
 * the picture's aspect on request; SetPixels and Clear both advance the version counter, so either
 * change can be noticed.
 */
#include "platform/canvas/raw_image.h"

#include "platform/canvas/rect_transform.h"
#include "platform/engine/type_registry.h"

namespace engine::canvas {

bool RawImage::SetPixels(int i_Width, int i_Height, Pixels i_Rgba) {
  if (i_Width <= 0 || i_Height <= 0 || !i_Rgba || i_Rgba->size() != size_t(i_Width) * size_t(i_Height) * 4)
    return false;
  m_Width = i_Width;
  m_Height = i_Height;
  m_Pixels = std::move(i_Rgba);
  ++m_Version;
  return true;
}

void RawImage::Clear() {
  m_Width = m_Height = 0;
  m_Pixels.reset();
  ++m_Version;
}

void RawImage::PopulateMesh(std::vector<UIVertex>& out) const {
  RectTransform* rt = rectTransform();
  if (!rt || !m_Pixels) return;
  Rect r = rt->rect();
  if (m_PreserveAspect && r.width > 0 && r.height > 0) {
    // Non-null pixels mean SetPixels accepted a positive height, so this division is defined. A
    // 200 x 100 picture in a 300 x 100 rectangle with pivot x 0.5 gets w = 200 and moves right by
    // 50.
    float aspect = float(m_Width) / float(m_Height);
    Vector2 pivot = rt->pivot();
    if (r.width / r.height > aspect) {
      float w = r.height * aspect;
      r.x += (r.width - w) * pivot.x;
      r.width = w;
    } else {
      float h = r.width / aspect;
      r.y += (r.height - h) * pivot.y;
      r.height = h;
    }
  }
  AddQuad(out, r.min(), r.max(), {0, 0}, {1, 1}, color());
}

void RawImage::Reflect(Reflector& r) {
  Graphic::Reflect(r);
  r.Field("m_PreserveAspect", m_PreserveAspect);
}

}  // namespace engine::canvas

ENGINE_REGISTER_COMPONENT(engine::canvas::RawImage);
