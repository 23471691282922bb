#pragma once
// Button: a Selectable that raises onClick when a press on it is released over it without having become a drag
// (see pointer_events.h), while it is interactable. Listeners run in the order they were added.
//
//   button->onClick().AddCallback([] { ... });   ...   button->onClick().Clear();
#include "platform/canvas/selectable.h"
#include "platform/engine/event.h"

namespace engine::canvas {

class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<>& onClick() { return m_OnClick; }
  void OnPointerClick(PointerEventData& eventData) override;

 private:
  Event<> m_OnClick;
};

}  // namespace engine::canvas
