#pragma once
// Graphic: a visible element of a canvas. It draws its RectTransform's rectangle (headless: nothing is drawn) and,
// with raycastTarget set, takes the pointer there: the topmost such graphic under the pointer receives its events
// (see event_system.h). A graphic that is disabled, or whose object is inactive, neither draws nor takes the pointer.
//
// What it draws is a triangle list in its own local coordinates (PopulateMesh); the window's renderer maps it to the
// screen. The drawn colour is the vertex colour times the tint (set by buttons for their pressed and disabled looks,
// kept apart from color() so that a tint never overwrites a colour the scene or a tween set) times the alpha of the
// canvas groups above.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace engine::canvas {

class Canvas;
class RectTransform;

struct UIVertex {
  Vector2 position;  // local coordinates of the graphic, canvas units
  Vector2 uv;        // sprites: 0..1 with v up; glyphs: the glyph atlas, v down
  Color color;
  // Glyphs only: the outline's colour, and the atlas distance where the outline ends (0.5, the glyph's own edge,
  // when there is none).
  Color outlineColor = Color::clear();
  float outlineEdge = 0.5f;
};

Color Multiply(const Color& a, const Color& b);

class Graphic : public Component {
 public:
  const Color& color() const { return m_Color; }
  void SetColor(const Color& c) { m_Color = c; }
  bool raycastTarget() const { return m_RaycastTarget; }
  void SetRaycastTarget(bool v) { m_RaycastTarget = v; }

  RectTransform* rectTransform() const;
  // The nearest enabled canvas at or above this object.
  Canvas* canvas() const;

  // Appends this graphic's triangles (three vertices each); the base draws its rectangle in its colour.
  virtual void PopulateMesh(std::vector<UIVertex>& out) const;

  // The tint now, part way through a fade started by CrossFadeColor.
  Color tintColor() const;
  // Fades the tint to target over duration seconds (0: at once), on real time when ignoreTimeScale is set.
  void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale);

  void Reflect(Reflector& r) override;

 protected:
  // Appends the two triangles of a quad given bottom-left and top-right corners and their uvs.
  static void AddQuad(std::vector<UIVertex>& out, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax,
                      const Color& c);

 private:
  Color m_Color = Color::white();
  bool m_RaycastTarget = true;
  struct Fade {
    Color from = Color::white(), to = Color::white();
    double start = 0;
    float duration = 0;
    bool realTime = true;
  } m_Tint;
};

}  // namespace engine::canvas
