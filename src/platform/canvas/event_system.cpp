/*
 * Keeps the list of enabled canvases, works out the order their graphics are drawn in, and turns
 * pointer input into press, drag and click calls. Raycasts and drawing both walk the root canvases
 * depth first and sort by the same kind of key, one descending and the other ascending, so the
 * pointer meets first what is drawn last. Each pointer id has a state that lives from its down to
 * its up: the down picks the press and drag targets, moves may turn the press into a drag, and the
 * up delivers the click or the end of the drag.
 */
#include "platform/canvas/event_system.h"

#include <algorithm>
#include <tuple>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_group.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/render/camera.h"

namespace engine::canvas {

namespace {

// Tuples compare from left to right: an overlay graphic (1, 0, 0) lies above a camera one (0, 99,
// 7), since later parts matter only when the earlier ones are equal.
struct Candidate {
  RaycastResult result;
  std::tuple<int, int, int> key;  // overlay above camera canvases, then sorting order, then drawing order
};

// Depth first in drawing order. parentRect is the rectangle of t's parent, passed down so no element walks up its
// ancestors again to find its own.
void collect(Transform& t, const Rect& parentRect, Canvas* root, render::Camera* camera, int overlay, int order,
             bool blocks, Vector2 point, int& drawIndex, std::vector<Candidate>& out) {
  GameObject& go = t.gameObject();
  if (!go.activeInHierarchy()) return;
  Canvas* canvas = nullptr;
  RectTransform* rt = nullptr;
  std::vector<Graphic*> graphics;
  for (const auto& comp : go.components()) {
    Component* c = comp.get();
    if (!rt && (rt = dynamic_cast<RectTransform*>(c))) continue;
    if (!canvas && (canvas = dynamic_cast<Canvas*>(c))) continue;
    if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
      // The same answer as CanvasGroup::BlocksRaycasts, carried downwards: a group that ignores
      // its parents replaces the inherited value, any other can only turn it off.
      if (group->enabled())
        blocks = group->ignoreParentGroups() ? group->blocksRaycasts() : blocks && group->blocksRaycasts();
      continue;
    }
    if (auto* g = dynamic_cast<Graphic*>(c); g && g->enabled() && g->raycastTarget()) graphics.push_back(g);
  }
  // Passed-through graphics still take their place in the drawing order.
  if (!blocks) {
    drawIndex += int(graphics.size());
    graphics.clear();
  }
  if (canvas) {
    if (!canvas->enabled()) return;
    // The new order holds for this object and everything below it, until another override; the
    // root's own order came from the caller.
    if (canvas != root && canvas->overrideSorting()) order = canvas->sortingOrder();
  }
  // The root's rectangle comes from its own size because nothing was passed down for it; an object
  // without a RectTransform hands its children an empty one.
  Rect own = !rt ? Rect{} : canvas == root ? rt->rect() : rt->Internal_RectIn(parentRect);
  bool hit = false;
  if (rt && !graphics.empty()) {
    Vector2 local;
    hit = ScreenPointToLocalPointInRectangle(*rt, point, camera, local) && own.Contains(local);
  }
  for (Graphic* g : graphics) {
    // A miss uses up an index too, so the numbers reflect drawing position and not the count of
    // hits.
    int index = drawIndex++;
    if (hit) out.push_back({RaycastResult{g, root, &go}, {overlay, order, index}});
  }
  // Children are numbered after their parent's graphics and later siblings after earlier ones,
  // which puts them on top.
  for (Transform* child : t.children())
    collect(*child, own, root, camera, overlay, order, blocks, point, drawIndex, out);
}

// Every enabled graphic below t, in drawing order.
void collectVisible(Transform& t, Canvas* root, int overlay, int order, float alpha, int& drawIndex,
                    std::vector<Candidate>& out) {
  GameObject& go = t.gameObject();
  if (!go.activeInHierarchy()) return;
  // The group's alpha counts for every graphic of its object, whichever component comes first.
  if (CanvasGroup* group = go.GetComponent<CanvasGroup>(); group && group->enabled())
    alpha = group->ignoreParentGroups() ? group->alpha() : alpha * group->alpha();
  for (const auto& comp : go.components()) {
    Component* c = comp.get();
    if (auto* canvas = dynamic_cast<Canvas*>(c)) {
      if (!canvas->enabled()) return;
      if (canvas != root && canvas->overrideSorting()) order = canvas->sortingOrder();
    } else if (auto* g = dynamic_cast<Graphic*>(c); g && g->enabled()) {
      out.push_back({RaycastResult{g, root, &go, alpha}, {overlay, order, drawIndex++}});
    }
  }
  for (Transform* child : t.children()) collectVisible(*child, root, overlay, order, alpha, drawIndex, out);
}

// The object that handles I for a hit: the hit itself or the nearest ancestor with an enabled handler.
template <class I>
GameObject* handlerObject(GameObject* start) {
  // An inactive object is stepped over and the search goes on with its parent. A null start, from
  // a raycast without hits, gives null.
  for (Transform* t = start ? &start->transform() : nullptr; t; t = t->parent()) {
    GameObject& go = t->gameObject();
    if (!go.activeInHierarchy()) continue;
    for (const auto& c : go.components())
      if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) return &go;
  }
  return nullptr;
}

// Calls every enabled handler of I on target. Handlers may deactivate or destroy what the next one would get, so
// each is looked at again just before its call.
template <class I, class F>
void execute(const Ref<GameObject>& target, F&& call) {
  GameObject* go = target.Get();
  if (!go) return;
  std::vector<Ref<Component>> handlers;
  for (const auto& c : go->components())
    if (dynamic_cast<I*>(c.get())) handlers.emplace_back(c.get());
  for (const Ref<Component>& ref : handlers) {
    Component* c = ref.Get();
    if (c && c->isActiveAndEnabled()) call(*dynamic_cast<I*>(c));
  }
}

}  // namespace

void EventSystem::Internal_AddCanvas(Canvas* c) {
  for (const Ref<Canvas>& r : m_Canvases)
    if (r == c) return;
  m_Canvases.emplace_back(c);
}

void EventSystem::Internal_RemoveCanvas(Canvas* c) {
  // Entries whose canvas no longer exists are dropped along with c.
  std::erase_if(m_Canvases, [c](const Ref<Canvas>& r) { return !r || r == c; });
}

std::vector<Canvas*> EventSystem::rootCanvases() const {
  std::vector<Canvas*> roots;
  for (const Ref<Canvas>& r : m_Canvases)
    if (Canvas* c = r.Get(); c && c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
  // Bottom to top: camera canvases, then overlays, each by sorting order; the sequence number
  // settles ties.
  auto key = [](const Canvas* c) {
    return std::tuple{c->eventCamera() ? 0 : 1, c->sortingOrder(), c->Internal_Sequence()};
  };
  std::stable_sort(roots.begin(), roots.end(), [&](Canvas* a, Canvas* b) { return key(a) < key(b); });
  return roots;
}

void EventSystem::UpdateCanvases() {
  std::erase_if(m_Canvases, [](const Ref<Canvas>& r) { return !r; });
  for (Canvas* c : rootCanvases()) c->RefreshLayout();
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 point) {
  std::vector<Candidate> found;
  int drawIndex = 0;
  // drawIndex runs on from one root to the next, so two graphics never share a key and equal
  // sorting orders still rank by root.
  for (Canvas* root : rootCanvases()) {
    render::Camera* camera = root->eventCamera();
    collect(root->transform(), Rect{}, root, camera, camera ? 0 : 1, root->sortingOrder(), true, point, drawIndex,
            found);
  }
  std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.key > b.key; });
  std::vector<RaycastResult> out;
  out.reserve(found.size());
  for (const Candidate& c : found) out.push_back(c.result);
  return out;
}

std::vector<RaycastResult> EventSystem::GraphicsInDrawOrder() {
  std::vector<Candidate> found;
  int drawIndex = 0;
  for (Canvas* root : rootCanvases())
    collectVisible(root->transform(), root, root->eventCamera() ? 0 : 1, root->sortingOrder(), 1.f, drawIndex, found);
  std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
  std::vector<RaycastResult> out;
  out.reserve(found.size());
  for (const Candidate& c : found) out.push_back(c.result);
  return out;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  for (const PointerState& s : m_Pointers)
    if (s.data.pointerId == pointerId) {
      GameObject* go = s.data.pointerCurrentRaycast.Get();
      // The second part keeps a held press counting as over the interface even when the object
      // first hit has gone inactive. An id with no state yet gives false.
      return (go && go->activeInHierarchy()) || (s.pressed && s.data.pointerPress);
    }
  return false;
}

// Creates the state on first use. The returned reference lasts only until another new id is added,
// since growing the vector may move its elements.
EventSystem::PointerState& EventSystem::pointer(int id) {
  for (PointerState& s : m_Pointers)
    if (s.data.pointerId == id) return s;
  m_Pointers.emplace_back();
  m_Pointers.back().data.pointerId = id;
  return m_Pointers.back();
}

void EventSystem::Internal_PointerDown(int pointerId, Vector2 position) {
  PointerState& s = pointer(pointerId);
  PointerEventData& d = s.data;
  // Starting from fresh data drops the drag, delta and targets of the previous press.
  d = PointerEventData{};
  d.pointerId = pointerId;
  d.position = d.pressPosition = position;
  d.eligibleForClick = true;
  s.pressed = true;

  std::vector<RaycastResult> hits = RaycastAll(position);
  GameObject* hit = hits.empty() ? nullptr : hits.front().gameObject;
  render::Camera* camera = hits.empty() ? nullptr : hits.front().canvas->eventCamera();
  d.pointerCurrentRaycast = hit;
  d.rawPointerPress = hit;
  d.pressEventCamera = d.enterEventCamera = camera;
  // The drag target is settled at the press and kept for the whole gesture, even when the pointer
  // leaves it. It can be an ancestor of the press target, such as a scrolling list around a
  // button.
  d.pointerDrag = handlerObject<IDragHandler>(hit);
  // An element that only takes clicks still owns the press, so the release can click it.
  if (GameObject* press = handlerObject<IPointerDownHandler>(hit)) {
    d.pointerPress = press;
    execute<IPointerDownHandler>(d.pointerPress, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
  } else {
    d.pointerPress = handlerObject<IPointerClickHandler>(hit);
  }
}

void EventSystem::Internal_PointerMove(int pointerId, Vector2 position) {
  PointerState& s = pointer(pointerId);
  PointerEventData& d = s.data;
  // Taken before position is overwritten. Unpressed pointers are tracked too but send no events.
  d.delta = position - d.position;
  d.position = position;
  if (!s.pressed || d.delta == Vector2{}) return;
  if (d.pointerDrag && !d.dragging) {
    float threshold = float(m_DragThreshold);
    // Measured from the press, not from the last move, and compared squared to avoid a root. With
    // a threshold of 10, an offset of (6, 8) gives 100, which is not below 100, so the drag
    // begins.
    if ((position - d.pressPosition).sqrMagnitude() < threshold * threshold) return;
    d.dragging = true;
    // A drag rules out the click for good, even if the pointer returns to where it was pressed.
    d.eligibleForClick = false;
    execute<IBeginDragHandler>(d.pointerDrag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
    // Something else (a scrolling parent) took the drag: the pressed element lets go.
    if (d.pointerPress && d.pointerPress != d.pointerDrag) {
      execute<IPointerUpHandler>(d.pointerPress, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
      // Cleared so that the release does not send this element a second OnPointerUp.
      d.pointerPress.Reset();
    }
  }
  if (d.dragging) execute<IDragHandler>(d.pointerDrag, [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::Internal_PointerUp(int pointerId, Vector2 position) {
  PointerState& s = pointer(pointerId);
  // Plays any last movement as a move first, so a jump past the threshold at release becomes a
  // drag and not a click.
  if (position != s.data.position) Internal_PointerMove(pointerId, position);
  PointerEventData& d = s.data;
  if (!s.pressed) return;
  d.delta = {};
  std::vector<RaycastResult> hits = RaycastAll(position);
  GameObject* hit = hits.empty() ? nullptr : hits.front().gameObject;
  d.pointerCurrentRaycast = hit;
  d.enterEventCamera = hits.empty() ? nullptr : hits.front().canvas->eventCamera();

  // Both targets are fixed before OnPointerUp runs, because that handler may change the hierarchy
  // or the event data.
  Ref<GameObject> clickTarget = handlerObject<IPointerClickHandler>(hit);
  Ref<GameObject> press = d.pointerPress;
  execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
  if (press && press == clickTarget && d.eligibleForClick)
    execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
  if (d.dragging) execute<IEndDragHandler>(d.pointerDrag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });

  // Reset only after the handlers, which may still read the press and drag from d.
  // pointerCurrentRaycast stays for IsPointerOverGameObject.
  s.pressed = false;
  d.dragging = false;
  d.eligibleForClick = false;
  d.pointerPress.Reset();
  d.pointerDrag.Reset();
  d.rawPointerPress.Reset();
}

}  // namespace engine::canvas
