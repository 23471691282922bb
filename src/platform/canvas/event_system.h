#pragma once
// EventSystem: finds what the pointer is over and delivers the pointer events of pointer_events.h. One per runtime,
// created by the first canvas; Input feeds it at the start of each frame, before anything else runs.
#include <vector>

#include "platform/canvas/pointer_events.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/runtime.h"

namespace engine::canvas {

class Canvas;
class Graphic;

struct RaycastResult {
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;  // the root canvas it belongs to
  GameObject* gameObject = nullptr;
  float alpha = 1;  // of the canvas groups above it (GraphicsInDrawOrder only)
};

class EventSystem {
 public:
  static EventSystem& current() { return Runtime::Current().Service<EventSystem>(); }

  // Pixels the pointer must travel from the press before a drag begins; below it a press stays a tap.
  int pixelDragThreshold() const { return m_DragThreshold; }
  void SetPixelDragThreshold(int pixels) { m_DragThreshold = pixels < 0 ? 0 : pixels; }

  // Every raycast-target graphic under a screen point, topmost first; graphics below a CanvasGroup that does not
  // block raycasts are passed through.
  std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
  // Every enabled graphic of the enabled canvases, bottom first, as the screen shows them.
  std::vector<RaycastResult> GraphicsInDrawOrder();
  // True when a raycast target lay under that pointer at its last down or up, or it is pressing one.
  bool IsPointerOverGameObject(int pointerId = 0) const;

  // Canvases register themselves while enabled.
  void Internal_AddCanvas(Canvas* c);
  void Internal_RemoveCanvas(Canvas* c);
  // Places the root canvases; called by Input at the start of the frame.
  void UpdateCanvases();
  void Internal_PointerDown(int pointerId, Vector2 position);
  void Internal_PointerMove(int pointerId, Vector2 position);
  void Internal_PointerUp(int pointerId, Vector2 position);

 private:
  struct PointerState {
    PointerEventData data;
    bool pressed = false;
  };
  PointerState& pointer(int id);
  std::vector<Canvas*> rootCanvases() const;

  int m_DragThreshold = 10;
  std::vector<Ref<Canvas>> m_Canvases;
  std::vector<PointerState> m_Pointers;
};

}  // namespace engine::canvas
