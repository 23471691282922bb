#pragma once
// RectTransform: the rectangle of a user-interface element, laid out inside its parent's rectangle. It sits next to
// the object's Transform and owns the x and y of its local position: the layout writes them whenever a layout value
// changes, and again at the start of every frame (so reparenting and screen changes settle). Move elements through
// anchoredPosition, not through the Transform. The z of the local position, the rotation and the scale stay the
// Transform's own.
//
// Layout, in the parent's rectangle P: the anchors pick a sub-rectangle A of P (anchorMin, anchorMax are fractions
// of P; equal anchors make A a point). The element's size is A's size plus sizeDelta; its pivot (a fraction of its
// own size) sits at the point of A at the pivot's fraction, moved by anchoredPosition. Local coordinates of the
// element have their origin at the pivot.
#include <array>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine {
class GameObject;
namespace render {
class Camera;
}
}  // namespace engine

namespace engine::canvas {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges included, so a point on the border of two touching elements hits both and the topmost wins.
  bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
 public:
  Vector2 anchorMin() const { return m_AnchorMin; }
  Vector2 anchorMax() const { return m_AnchorMax; }
  Vector2 pivot() const { return m_Pivot; }
  Vector2 anchoredPosition() const { return m_AnchoredPosition; }
  Vector2 sizeDelta() const { return m_SizeDelta; }
  void SetAnchorMin(Vector2 v);
  void SetAnchorMax(Vector2 v);
  void SetAnchors(Vector2 min, Vector2 max);
  void SetPivot(Vector2 v);
  void SetAnchoredPosition(Vector2 v);
  void SetSizeDelta(Vector2 v);

  // In the element's own local coordinates (origin at the pivot).
  Rect rect() const;
  // Bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> GetLocalCorners() const;
  std::array<Vector3, 4> GetWorldCorners() const;

  // The parent's RectTransform, if the parent has one.
  RectTransform* parentRect() const;

  // Lays out this element and everything below it now.
  void Relayout();
  // The layout pass: this element inside parentRect (its parent's rectangle), then its tree.
  void Internal_Layout(const Rect& parentRect);
  void Internal_LayoutChildren();
  // rect() for a known parent rectangle, without walking up to find it.
  Rect Internal_RectIn(const Rect& parentRect) const { return rectIn(parentRect); }

  void Reflect(Reflector& r) override;

 protected:
  void OnEnable() override { Relayout(); }

 private:
  friend class Canvas;  // drives a root canvas's size without a layout per field
  Rect rectIn(const Rect& parentRect) const;
  Rect parentRectForLayout() const;

  Vector2 m_AnchorMin{0.5f, 0.5f};
  Vector2 m_AnchorMax{0.5f, 0.5f};
  Vector2 m_Pivot{0.5f, 0.5f};
  Vector2 m_AnchoredPosition;
  Vector2 m_SizeDelta{100, 100};
};

// A new object with a RectTransform under parent (the scene root when null).
GameObject* CreateRectObject(std::string name, Transform* parent = nullptr);

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
};

// The ray from a camera through a screen point. A perspective camera's rays start at the camera; an orthographic
// camera's run parallel to its forward axis. The camera sees the whole screen.
Ray ScreenPointToRay(const render::Camera& camera, Vector2 screenPoint);
// The screen point of a world point, z = distance in front of the camera. Without a camera world coordinates are
// screen pixels (overlay canvases).
Vector3 WorldToScreenPoint(const render::Camera* camera, const Vector3& world);

// The point of rect's plane under a screen point, in rect's local coordinates. camera is the canvas's camera, null
// for an overlay canvas (world coordinates are screen pixels there). False when the plane is not under the point
// (seen edge-on, or behind the camera); localPoint is then left as it was.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const render::Camera* camera,
                                        Vector2& localPoint);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const render::Camera* camera);
// The screen pixels rect covers (the bounds of its corners, y up from the bottom) through camera, as above.
Rect ScreenRectOf(const RectTransform& rect, const render::Camera* camera);

}  // namespace engine::canvas
