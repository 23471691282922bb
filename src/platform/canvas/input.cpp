/*
 * Turns queued raw input into per-frame state and pointer events. The Inject functions only append
 * to the queue; EarlyUpdate later clears the one-frame flags, takes the whole queue and runs each
 * event through apply, which updates the state and rejects events that change nothing. Accepted
 * pointer events then go to the EventSystem, if there is one, before the next event is applied.
 * The Input getters read the state left by this.
 */
#include "platform/canvas/input.h"

#include "platform/canvas/event_system.h"
#include "platform/canvas/internal/input_system.h"

namespace engine::canvas {

namespace internal {

// Finds the pointer or adds it in the up state. Entries stay after release, and the returned
// reference holds only until another pointer is added, which may move the vector's storage.
InputSystem::Pointer& InputSystem::pointer(int id) {
  for (Pointer& p : m_Pointers)
    if (p.id == id) return p;
  m_Pointers.push_back(Pointer{id, {}, false});
  return m_Pointers.back();
}

const InputSystem::Pointer* InputSystem::FindPointer(int id) const {
  for (const Pointer& p : m_Pointers)
    if (p.id == id) return &p;
  return nullptr;
}

int InputSystem::DownCount() const {
  int n = 0;
  for (const Pointer& p : m_Pointers) n += p.down ? 1 : 0;
  return n;
}

bool InputSystem::apply(const RawEvent& e) {
  switch (e.kind) {
    case eRawKind::KeyDown:
    case eRawKind::KeyUp: {
      size_t k = size_t(e.key);
      // None is key 0 and is never recorded; larger values would index past the end of the
      // bitsets.
      if (k == 0 || k >= k_KeyCount) return false;
      bool down = e.kind == eRawKind::KeyDown;
      // A repeated down of a held key stops here, so holding a key does not set keysDown again in
      // later frames.
      if (keysHeld[k] == down) return false;
      // A press and release in one batch leave both keysDown and keysUp set while keysHeld ends
      // false.
      keysHeld[k] = down;
      (down ? keysDown : keysUp)[k] = true;
      return true;
    }
    default:
      break;
  }
  Pointer& p = pointer(e.pointerId);
  // Rejected before the position is written, so an ignored down or up does not move the pointer
  // either.
  if (e.kind == eRawKind::PointerDown && p.down) return false;
  if (e.kind == eRawKind::PointerUp && !p.down) return false;
  p.position = e.position;
  // A move leaves the button state as it was, so it serves both hovering and dragging.
  if (e.kind != eRawKind::PointerMove) p.down = e.kind == eRawKind::PointerDown;
  if (p.id == 0) {
    m_PrimaryPosition = e.position;
    if (e.kind == eRawKind::PointerDown) primaryDownThisFrame = true;
    if (e.kind == eRawKind::PointerUp) primaryUpThisFrame = true;
  }
  return true;
}

void InputSystem::EarlyUpdate() {
  // Cleared before the batch is applied, so each flag lasts from the frame that processed its
  // event until the next call.
  primaryDownThisFrame = primaryUpThisFrame = false;
  keysDown.reset();
  keysUp.reset();

  EventSystem* events = Runtime::Current().FindService<EventSystem>();
  if (events) events->UpdateCanvases();

  // Handlers may inject more; those wait for the next frame.
  std::vector<RawEvent> batch;
  // Swapping also protects the loop: a handler that enqueues during it appends to m_Queue, and
  // cannot reallocate the storage that e refers to.
  batch.swap(m_Queue);
  for (size_t i = 0; i < batch.size(); ++i) {
    // Only neighbours in the queue merge: moves of pointers 0, 0, 1, 0 become three movements, and
    // a down or up in between also ends a run.
    const RawEvent& e = batch[i];
    // A run of moves of one pointer is one movement: its last position.
    if (e.kind == eRawKind::PointerMove && i + 1 < batch.size() && batch[i + 1].kind == eRawKind::PointerMove &&
        batch[i + 1].pointerId == e.pointerId)
      continue;
    // The state is updated first, so a handler reading Input sees its own event applied. Keys have
    // no handlers and stop here.
    if (!apply(e) || e.kind == eRawKind::KeyDown || e.kind == eRawKind::KeyUp) continue;
    // The dispatcher may have been created by a handler of an earlier event.
    if (!events) events = Runtime::Current().FindService<EventSystem>();
    // Without a dispatcher the state above is still kept up to date; only the handlers miss the
    // event.
    if (!events) continue;
    switch (e.kind) {
      case eRawKind::PointerDown:
        events->Internal_PointerDown(e.pointerId, e.position);
        break;
      case eRawKind::PointerMove:
        events->Internal_PointerMove(e.pointerId, e.position);
        break;
      case eRawKind::PointerUp:
        events->Internal_PointerUp(e.pointerId, e.position);
        break;
      default:
        break;
    }
  }
  // If handlers queued new events, m_Queue must be kept as it is. Otherwise the old buffer goes
  // back, cleared first so that its events are not processed twice.
  if (batch.capacity() > m_Queue.capacity() && m_Queue.empty()) {
    batch.clear();
    m_Queue.swap(batch);  // keep the larger buffer: no allocation in the next frames
  }
}

}  // namespace internal

namespace Input {
using internal::InputSystem;

bool GetMouseButton(int button) {
  if (button != 0) return false;
  // Null until the first event of pointer 0 has been processed, which reads as not pressed.
  const InputSystem::Pointer* p = InputSystem::Get().FindPointer(0);
  return p && p->down;
}
bool GetMouseButtonDown(int button) {
  return button == 0 && InputSystem::Get().primaryDownThisFrame;
}
bool GetMouseButtonUp(int button) {
  return button == 0 && InputSystem::Get().primaryUpThisFrame;
}
Vector3 mousePosition() {
  Vector2 p = InputSystem::Get().PrimaryPosition();
  return {p.x, p.y, 0};
}
int touchCount() {
  return InputSystem::Get().DownCount();
}

namespace {
// KeyCode::None passes the range check but reads false, because apply never sets its bit.
bool keyBit(const std::bitset<InputSystem::k_KeyCount>& bits, KeyCode key) {
  size_t k = size_t(key);
  return k < InputSystem::k_KeyCount && bits[k];
}
}  // namespace
bool GetKey(KeyCode key) {
  return keyBit(InputSystem::Get().keysHeld, key);
}
bool GetKeyDown(KeyCode key) {
  return keyBit(InputSystem::Get().keysDown, key);
}
bool GetKeyUp(KeyCode key) {
  return keyBit(InputSystem::Get().keysUp, key);
}

// Takes effect only when EarlyUpdate next takes the queue; until then the getters still report the
// old state.
void InjectPointerDown(Vector2 position, int pointerId) {
  InputSystem::Get().Enqueue({internal::eRawKind::PointerDown, position, pointerId});
}
void InjectPointerMove(Vector2 position, int pointerId) {
  InputSystem::Get().Enqueue({internal::eRawKind::PointerMove, position, pointerId});
}
void InjectPointerUp(Vector2 position, int pointerId) {
  InputSystem::Get().Enqueue({internal::eRawKind::PointerUp, position, pointerId});
}
void InjectKeyDown(KeyCode key) {
  // The position and pointer id are fillers: apply returns from its key branch before looking up a
  // pointer.
  InputSystem::Get().Enqueue({internal::eRawKind::KeyDown, {}, 0, key});
}
void InjectKeyUp(KeyCode key) {
  InputSystem::Get().Enqueue({internal::eRawKind::KeyUp, {}, 0, key});
}
}  // namespace Input

}  // namespace engine::canvas
