/*
 * Combines the interactable flag, the canvas groups above and the pointer's press into one
 * selection state, and fades the target graphic to that state's colour. evaluate derives the
 * state; refresh stores it and passes it to DoStateTransition, or does nothing while the component
 * is inactive. The setters here, the pointer events and OnEnable call refresh directly, and Update
 * picks up changes made elsewhere. Button raises its click event under the same interactable test.
 */
#include "platform/canvas/selectable.h"

#include "platform/canvas/button.h"
#include "platform/canvas/canvas_group.h"
#include "platform/canvas/graphic.h"
#include "platform/engine/game_object.h"

namespace engine::canvas {

void ColorBlock::Reflect(Reflector& r) {
  r.Field("m_NormalColor", normalColor);
  r.Field("m_HighlightedColor", highlightedColor);
  r.Field("m_PressedColor", pressedColor);
  r.Field("m_SelectedColor", selectedColor);
  r.Field("m_DisabledColor", disabledColor);
  r.Field("m_ColorMultiplier", colorMultiplier);
  r.Field("m_FadeDuration", fadeDuration);
}

void Selectable::SetInteractable(bool v) {
  m_Interactable = v;
  refresh(false);
}

bool Selectable::IsInteractable() const {
  return m_Interactable && CanvasGroup::AllowsInteraction(gameObject());
}

Graphic* Selectable::targetGraphic() const {
  return m_TargetGraphic.Get();
}

void Selectable::SetTargetGraphic(Graphic* g) {
  m_TargetGraphic = g;
  refresh(true);
}

void Selectable::SetColors(const ColorBlock& c) {
  m_Colors = c;
  refresh(false);
}

// Disabled wins over a held press, but the press flag is kept, so a control made interactable
// again during the press goes back to Pressed.
Selectable::eSelectionState Selectable::evaluate() const {
  if (!IsInteractable()) return eSelectionState::Disabled;
  return m_IsPointerDown ? eSelectionState::Pressed : eSelectionState::Normal;
}

void Selectable::refresh(bool instant) {
  if (!isActiveAndEnabled()) return;
  m_State = evaluate();
  DoStateTransition(m_State, instant);
}

void Selectable::DoStateTransition(eSelectionState state, bool instant) {
  Graphic* g = m_TargetGraphic.Get();
  if (!g || m_Transition != eTransition::ColorTint) return;
  Color c = m_Colors.normalColor;
  switch (state) {
    case eSelectionState::Normal:
      c = m_Colors.normalColor;
      break;
    case eSelectionState::Highlighted:
      c = m_Colors.highlightedColor;
      break;
    case eSelectionState::Pressed:
      c = m_Colors.pressedColor;
      break;
    case eSelectionState::Selected:
      c = m_Colors.selectedColor;
      break;
    case eSelectionState::Disabled:
      c = m_Colors.disabledColor;
      break;
  }
  g->CrossFadeColor(c * m_Colors.colorMultiplier, instant ? 0.f : m_Colors.fadeDuration, true);
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  m_IsPointerDown = true;
  refresh(false);
}

// No interactable test here: a control disabled in the middle of a press must still forget that
// press.
void Selectable::OnPointerUp(PointerEventData&) {
  m_IsPointerDown = false;
  refresh(false);
}

void Selectable::Awake() {
  if (!m_TargetGraphic) m_TargetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
  m_IsPointerDown = false;
  refresh(true);
}

// Resets the flag and state by hand, so currentSelectionState reads Normal while disabled, and
// returns the tint to white without a fade.
void Selectable::OnDisable() {
  m_IsPointerDown = false;
  m_State = eSelectionState::Normal;
  if (Graphic* g = m_TargetGraphic.Get(); g && m_Transition == eTransition::ColorTint)
    g->CrossFadeColor(Color::white(), 0, true);
}

void Selectable::Update() {
  // Compares first, so CrossFadeColor is not called again every frame while the state stays the
  // same.
  if (evaluate() != m_State) refresh(false);
}

void Selectable::Reflect(Reflector& r) {
  // The press and the current state are left out, since OnEnable works them out afresh.
  r.Field("m_Interactable", m_Interactable);
  r.Field("m_Transition", m_Transition);
  r.Field("m_Colors", m_Colors);
  r.Field("m_TargetGraphic", m_TargetGraphic);
}

void Button::OnPointerClick(PointerEventData&) {
  if (isActiveAndEnabled() && IsInteractable()) m_OnClick.Raise();
}

}  // namespace engine::canvas

ENGINE_REGISTER_COMPONENT(engine::canvas::Selectable);
ENGINE_REGISTER_COMPONENT(engine::canvas::Button);
