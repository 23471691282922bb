#pragma once
// Graphic: a visible element of a canvas. It draws its RectTransform's rectangle (headless: nothing is drawn) and,
// with raycastTarget set, takes the pointer there: the topmost such graphic under the pointer receives its events
// (see event_system.h). A graphic that is disabled, or whose object is inactive, neither draws nor takes the pointer.
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace engine::canvas {

class Canvas;
class RectTransform;

class Graphic : public Component {
 public:
  const Color& color() const { return m_Color; }
  void SetColor(const Color& c) { m_Color = c; }
  bool raycastTarget() const { return m_RaycastTarget; }
  void SetRaycastTarget(bool v) { m_RaycastTarget = v; }

  RectTransform* rectTransform() const;
  // The nearest enabled canvas at or above this object.
  Canvas* canvas() const;

  void Reflect(Reflector& r) override;

 private:
  Color m_Color = Color::white();
  bool m_RaycastTarget = true;
};

}  // namespace engine::canvas
