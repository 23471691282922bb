/*
 * Finds where a canvas stands in the tree and fits its rectangle to the screen or to its camera's
 * view. Scale factor, event camera and sorting order are looked up through the nearest enabled
 * canvas above, so a nested canvas answers with its root's values except where it overrides
 * sorting. The setters here end in RefreshLayout, which overwrites a root's size, pivot, position,
 * rotation and scale before laying out the children. Enabling registers the canvas with the
 * EventSystem, whose UpdateCanvases repeats that layout for the roots.
 */
#include "platform/canvas/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/canvas_scaler.h"
#include "platform/canvas/event_system.h"
#include "platform/canvas/internal/input_system.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/engine/game_object.h"
#include "platform/render/camera.h"

namespace engine::canvas {

namespace {
// Disabled canvases are skipped, so a canvas whose only canvas ancestors are disabled counts as a
// root.
Canvas* parentCanvas(const Canvas& c) {
  for (Transform* t = c.transform().parent(); t; t = t->parent())
    if (Canvas* p = t->gameObject().GetComponent<Canvas>(); p && p->enabled()) return p;
  return nullptr;
}
}  // namespace

void Canvas::SetRenderMode(eRenderMode mode) {
  m_RenderMode = mode;
  RefreshLayout();
}
render::Camera* Canvas::worldCamera() const {
  return m_WorldCamera.Get();
}
void Canvas::SetWorldCamera(render::Camera* camera) {
  m_WorldCamera = camera;
  RefreshLayout();
}
void Canvas::SetPlaneDistance(float d) {
  m_PlaneDistance = d;
  RefreshLayout();
}
void Canvas::SetScaleFactor(float f) {
  m_ScaleFactor = f;
  RefreshLayout();
}

bool Canvas::isRootCanvas() const {
  return parentCanvas(*this) == nullptr;
}

Canvas* Canvas::rootCanvas() {
  Canvas* c = this;
  while (Canvas* p = parentCanvas(*c)) c = p;
  return c;
}

RectTransform* Canvas::rectTransform() const {
  return GetComponent<RectTransform>();
}

float Canvas::scaleFactor() const {
  if (Canvas* p = parentCanvas(*this)) return p->scaleFactor();
  float f = m_ScaleFactor;
  if (CanvasScaler* s = GetComponent<CanvasScaler>(); s && s->isActiveAndEnabled())
    f = s->ScaleFactorFor({float(Screen::width()), float(Screen::height())});
  // A zero factor would make the canvas infinitely large.
  return std::max(f, 1e-4f);
}

render::Camera* Canvas::eventCamera() const {
  if (Canvas* p = parentCanvas(*this)) return p->eventCamera();
  if (m_RenderMode != eRenderMode::ScreenSpaceCamera) return nullptr;
  render::Camera* cam = m_WorldCamera.Get();
  return cam && cam->isActiveAndEnabled() ? cam : nullptr;
}

int Canvas::effectiveSortingOrder() const {
  Canvas* p = parentCanvas(*this);
  // A root uses its own order whether or not it overrides; a nested canvas without the override
  // asks upwards until one has an answer.
  return !p || m_OverrideSorting ? m_SortingOrder : p->effectiveSortingOrder();
}

void Canvas::RefreshLayout() {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  if (!isRootCanvas()) {
    rt->Relayout();
    return;
  }
  float scale = scaleFactor();
  Vector2 screen{float(Screen::width()), float(Screen::height())};
  rt->m_SizeDelta = screen / scale;
  rt->m_Pivot = {0.5f, 0.5f};
  rt->m_AnchoredPosition = {};

  Transform& t = transform();
  Vector3 parentScale = t.parent() ? t.parent()->lossyScale() : Vector3::one();
  float worldPerUnit = scale;  // overlay: world units are pixels
  if (render::Camera* cam = eventCamera()) {
    const Transform& ct = cam->transform();
    Quaternion q = ct.rotation();
    float viewHeight = cam->orthographic ? 2.f * cam->orthographicSize
                                         : 2.f * m_PlaneDistance * std::tan(cam->fieldOfView * 0.5f * Mathf::Deg2Rad);
    // For example, an orthographic size of 5 shows 10 world units of height; over 1920 canvas
    // units that is about 0.0052 world units each.
    worldPerUnit = viewHeight / rt->m_SizeDelta.y;
    t.SetPositionAndRotation(ct.position() + q * Vector3::forward() * m_PlaneDistance, q);
  } else {
    // The pivot is the centre, so half the screen size puts the lower left corner at the world
    // origin: 1080 x 1920 is centred on (540, 960).
    t.SetPositionAndRotation({screen.x * 0.5f, screen.y * 0.5f, 0}, Quaternion::identity());
  }
  // Dividing by the parent's scale cancels it, so the canvas keeps the intended world size under a
  // scaled parent.
  t.SetLocalScale({worldPerUnit / parentScale.x, worldPerUnit / parentScale.y, worldPerUnit / parentScale.z});
  rt->Internal_LayoutChildren();
}

void Canvas::OnEnable() {
  internal::InputSystem::Get();  // its frame step places the canvases
  EventSystem::current().Internal_AddCanvas(this);
  RefreshLayout();
}

void Canvas::OnDisable() {
  if (EventSystem* es = Runtime::Current().FindService<EventSystem>()) es->Internal_RemoveCanvas(this);
}

void Canvas::Reflect(Reflector& r) {
  r.Field("m_RenderMode", m_RenderMode);
  r.Field("m_WorldCamera", m_WorldCamera);
  r.Field("m_PlaneDistance", m_PlaneDistance);
  r.Field("m_SortingOrder", m_SortingOrder);
  r.Field("m_OverrideSorting", m_OverrideSorting);
  r.Field("m_ScaleFactor", m_ScaleFactor);
}

}  // namespace engine::canvas

ENGINE_REGISTER_COMPONENT(engine::canvas::Canvas);
