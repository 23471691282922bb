/*
 * Sets a canvas's override-sorting flag from one of two stored choices, one for enabling and one
 * for disabling.
 */
#include "ui/set_canvas_override_sorting.h"

#include "platform/canvas/canvas.h"

namespace TovrinSDKSlim::UI {

void SetCanvasOverrideSorting::apply(const EventData& i_Data) {
  // IsWork false leaves the flag untouched, whereas IsOverride false turns it off.
  if (!i_Data.IsWork) return;
  if (engine::canvas::Canvas* canvas = m_Canvas.Get()) canvas->SetOverrideSorting(i_Data.IsOverride);
}

void SetCanvasOverrideSorting::Reflect(engine::Reflector& r) {
  r.Field("m_OnEnable", m_OnEnable);
  r.Field("m_OnDisable", m_OnDisable);
  r.Field("m_Canvas", m_Canvas);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::SetCanvasOverrideSorting);
ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::SafeArea);
