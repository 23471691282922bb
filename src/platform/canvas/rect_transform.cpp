/*
 * Computes where each element sits in its parent's rectangle, writes that into the Transform, and
 * converts between screen points and world points. A setter stores its value and calls Relayout,
 * which leaves a root canvas to Canvas::RefreshLayout and otherwise runs Internal_Layout on the
 * element and down through its active children. Rectangles are not stored: rect() rebuilds them by
 * walking up the parents, while the layout pass hands each parent's rectangle down. The screen
 * functions at the end read the Screen size and, when given one, a camera.
 */
#include "platform/canvas/rect_transform.h"

#include <cmath>

#include "platform/canvas/canvas.h"
#include "platform/canvas/screen.h"
#include "platform/engine/game_object.h"
#include "platform/render/camera.h"

namespace engine::canvas {

namespace {
Vector2 mul(Vector2 a, Vector2 b) {
  return {a.x * b.x, a.y * b.y};
}

// A root canvas places itself; the generic layout must not move it.
Canvas* drivingCanvas(const RectTransform& rt) {
  // A disabled canvas, or one that is not a root, yields null and is laid out like any other
  // element.
  Canvas* c = rt.GetComponent<Canvas>();
  return c && c->enabled() && c->isRootCanvas() ? c : nullptr;
}

// Lays out the RectTransforms below t. A child without one passes an empty parent rectangle on to its children.
// Inactive children are left out: each lays itself out when it is enabled again (OnEnable), and hidden screens and
// panels are most of a canvas.
void layoutBelow(Transform& t, const Rect& own) {
  for (Transform* child : t.children()) {
    if (!child->gameObject().activeSelf()) continue;
    if (RectTransform* rt = child->gameObject().GetComponent<RectTransform>()) {
      rt->Internal_Layout(own);
    } else {
      layoutBelow(*child, Rect{});
    }
  }
}
}  // namespace

void RectTransform::SetAnchorMin(Vector2 v) {
  m_AnchorMin = v;
  Relayout();
}
void RectTransform::SetAnchorMax(Vector2 v) {
  m_AnchorMax = v;
  Relayout();
}
// Stores both anchors before a single layout pass; two separate setter calls would lay out the
// tree twice, the first time with a mixed pair.
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
  m_AnchorMin = min;
  m_AnchorMax = max;
  Relayout();
}
void RectTransform::SetPivot(Vector2 v) {
  m_Pivot = v;
  Relayout();
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
  m_AnchoredPosition = v;
  Relayout();
}
void RectTransform::SetSizeDelta(Vector2 v) {
  m_SizeDelta = v;
  Relayout();
}

RectTransform* RectTransform::parentRect() const {
  Transform* p = transform().parent();
  return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

// rect() calls this and this calls the parent's rect(), so the cost grows with depth. The walk
// ends at a driving canvas or where the parent has no RectTransform. A driving canvas gets an
// empty parent, which makes its size equal to its sizeDelta.
Rect RectTransform::parentRectForLayout() const {
  if (drivingCanvas(*this)) return Rect{};
  RectTransform* p = parentRect();
  return p ? p->rect() : Rect{};
}

// The anchored position plays no part here, because it moves the element's origin and not the
// rectangle around it. With a parent 200 wide, anchors 0 to 1, sizeDelta -20 and pivot 0.5, the
// width is 180 and x is -90.
Rect RectTransform::rectIn(const Rect& parent) const {
  Vector2 span = mul(parent.size(), m_AnchorMax - m_AnchorMin);
  Vector2 size = span + m_SizeDelta;
  Vector2 min = -mul(size, m_Pivot);
  return Rect{min.x, min.y, size.x, size.y};
}

Rect RectTransform::rect() const {
  return rectIn(parentRectForLayout());
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  Rect r = rect();
  return {Vector3{r.x, r.y, 0}, Vector3{r.x, r.y + r.height, 0}, Vector3{r.x + r.width, r.y + r.height, 0},
          Vector3{r.x + r.width, r.y, 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  std::array<Vector3, 4> c = GetLocalCorners();
  for (Vector3& v : c) v = transform().TransformPoint(v);
  return c;
}

// The parent's rectangle is in the parent's local coordinates, so the result serves directly as a
// local position. With parent x from -100 to 100, anchors 0 to 1, pivot 0.5 and anchored x 30,
// pivotAt.x is -100 + 200 * 0.5 + 30 = 30.
void RectTransform::Internal_Layout(const Rect& parent) {
  Vector2 anchorLo = parent.min() + mul(parent.size(), m_AnchorMin);
  Vector2 anchorHi = parent.min() + mul(parent.size(), m_AnchorMax);
  Vector2 pivotAt = anchorLo + mul(anchorHi - anchorLo, m_Pivot) + m_AnchoredPosition;
  Transform& t = transform();
  t.SetLocalPosition({pivotAt.x, pivotAt.y, t.localPosition().z});
  layoutBelow(t, rectIn(parent));
}

void RectTransform::Relayout() {
  if (Canvas* c = drivingCanvas(*this)) {
    c->RefreshLayout();
    return;
  }
  Internal_Layout(parentRectForLayout());
}

// Unlike Internal_Layout, this leaves the element's own local position alone.
void RectTransform::Internal_LayoutChildren() {
  layoutBelow(transform(), rect());
}

void RectTransform::Reflect(Reflector& r) {
  r.Field("m_AnchorMin", m_AnchorMin);
  r.Field("m_AnchorMax", m_AnchorMax);
  r.Field("m_Pivot", m_Pivot);
  r.Field("m_AnchoredPosition", m_AnchoredPosition);
  r.Field("m_SizeDelta", m_SizeDelta);
}

// The parent is given before the component is added, so a layout run on enabling already finds the
// parent's rectangle.
GameObject* CreateRectObject(std::string name, Transform* parent) {
  GameObject* go = GameObject::Create(std::move(name), parent);
  go->AddComponent<RectTransform>();
  return go;
}

// ---------------------------------------------------------------------------------------------------------------
// Screen points and world points

namespace {
// Screen::SetResolution keeps both sizes at 1 or more, so the division is defined.
float aspect() {
  return float(Screen::width()) / float(Screen::height());
}
// Half the view's height at one unit in front of a perspective camera.
float tanHalfFov(const render::Camera& c) {
  return std::tan(c.fieldOfView * 0.5f * Mathf::Deg2Rad);
}
}  // namespace

Ray ScreenPointToRay(const render::Camera& camera, Vector2 screenPoint) {
  // Maps pixels to -1..1 across the screen: at a width of 540, x = 270 gives 0 and x = 540 gives
  // 1.
  float nx = screenPoint.x / float(Screen::width()) * 2.f - 1.f;
  float ny = screenPoint.y / float(Screen::height()) * 2.f - 1.f;
  const Transform& t = camera.transform();
  Quaternion q = t.rotation();
  if (camera.orthographic) {
    float h = camera.orthographicSize;
    return Ray{t.position() + q * Vector3{nx * h * aspect(), ny * h, 0}, (q * Vector3::forward()).normalized()};
  }
  // The z of 1 below matches tanHalfFov, which is measured at one unit of depth.
  float k = tanHalfFov(camera);
  return Ray{t.position(), (q * Vector3{nx * k * aspect(), ny * k, 1}).normalized()};
}

Vector3 WorldToScreenPoint(const render::Camera* camera, const Vector3& world) {
  if (!camera) return world;
  const Transform& t = camera->transform();
  // Undoes position and rotation but not scale, matching ScreenPointToRay, which uses the same
  // two.
  Vector3 v = Quaternion::Inverse(t.rotation()) * (world - t.position());
  float nx, ny;
  if (camera->orthographic) {
    nx = v.x / (camera->orthographicSize * aspect());
    ny = v.y / camera->orthographicSize;
  } else {
    if (v.z <= Mathf::Epsilon) return {0, 0, v.z};  // behind the camera: no screen point
    float k = tanHalfFov(*camera) * v.z;
    nx = v.x / (k * aspect());
    ny = v.y / k;
  }
  return {(nx + 1.f) * 0.5f * float(Screen::width()), (ny + 1.f) * 0.5f * float(Screen::height()), v.z};
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const render::Camera* camera,
                                        Vector2& localPoint) {
  // Overlay: the line through the pixel along z, which meets every element whatever its depth.
  Ray ray = camera ? ScreenPointToRay(*camera, screenPoint)
                   : Ray{Vector3{screenPoint.x, screenPoint.y, 0}, Vector3::forward()};
  const Transform& t = rect.transform();
  Vector3 normal = t.rotation() * Vector3::forward();
  float facing = Vector3::Dot(ray.direction, normal);
  // A plane seen edge-on has facing near zero, and the division below would blow up.
  if (std::fabs(facing) < 1e-6f) return false;
  // The gap to the plane along its normal, stretched to the ray's slant: a gap of 10 with facing
  // 0.5 gives a distance of 20.
  float distance = Vector3::Dot(t.position() - ray.origin, normal) / facing;
  // The overlay ray starts at z = 0 and elements may lie on either side of it, so a negative
  // distance is refused just for cameras.
  if (camera && distance < 0) return false;
  Vector3 local = t.InverseTransformPoint(ray.origin + ray.direction * distance);
  localPoint = {local.x, local.y};
  return true;
}

Rect ScreenRectOf(const RectTransform& rect, const render::Camera* camera) {
  // The bounds start inside out, so the first corner replaces all four of them.
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (const Vector3& corner : rect.GetWorldCorners()) {
    Vector3 s = WorldToScreenPoint(camera, corner);
    minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
    minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

// Tests in the element's local space, so a rotated element is hit by its real outline and not by
// the wider bounds ScreenRectOf gives.
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const render::Camera* camera) {
  Vector2 local;
  return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) && rect.rect().Contains(local);
}

}  // namespace engine::canvas

ENGINE_REGISTER_COMPONENT(engine::canvas::RectTransform);
