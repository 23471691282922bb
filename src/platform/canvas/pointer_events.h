#pragma once
// Pointer events of the canvas and the interfaces through which components receive them. A component takes an
// event by inheriting its interface:
//
//   class Touchpad : public engine::Component, public IPointerDownHandler, public IPointerUpHandler { ... };
//
// The event goes to the topmost raycast-target graphic under the pointer, or to the nearest object above it whose
// enabled components handle that event; every such component on that object receives it.
//
//   down        on press, to the object under the pointer
//   begin-drag  once the pointer has moved dragThreshold pixels from the press, to the drag handler under the press
//   drag        on each later movement (one per frame at most), to the same object, wherever the pointer is
//   end-drag    on release, to the same object
//   up          on release, to the object that took the down, wherever the pointer is
//   click       on release, to the pressed object if the pointer is still over it and no drag began
//
// An object that has become inactive, or a component disabled, meanwhile receives nothing.
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine {
class GameObject;
namespace render {
class Camera;
}
}  // namespace engine

namespace engine::canvas {

struct PointerEventData {
  int pointerId = 0;
  Vector2 position;       // screen pixels, now
  Vector2 delta;          // since the previous event of this pointer
  Vector2 pressPosition;  // where the press began
  bool dragging = false;
  bool eligibleForClick = false;
  // What the pointer pressed, and the handlers that took the press and the drag.
  Ref<GameObject> rawPointerPress;
  Ref<GameObject> pointerPress;
  Ref<GameObject> pointerDrag;
  // The topmost raycast target under the pointer at the last down or up.
  Ref<GameObject> pointerCurrentRaycast;
  // The cameras of the canvases pressed and under the pointer (empty for overlay canvases); pass them to
  // ScreenPointToLocalPointInRectangle.
  Ref<render::Camera> pressEventCamera;
  Ref<render::Camera> enterEventCamera;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

}  // namespace engine::canvas
