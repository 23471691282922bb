#pragma once
// Selectable: the base of the interface's controls. It follows the pointer pressing it and shows its state on its
// target graphic by a colour tint (Graphic::CrossFadeColor, on real time, so a paused game still shows presses):
//   Disabled  when it is not interactable, or a CanvasGroup above it is not
//   Pressed   while a press that began on it is held (wherever the pointer has moved since)
//   Normal    otherwise
// The tint is the state's colour times colorMultiplier; highlighted and selected colours are kept for data that sets
// them, but a touch screen has no hover and nothing here takes keyboard focus. Without a target graphic set, the
// graphic on its own object is used.
#include "platform/canvas/pointer_events.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

namespace engine::canvas {

class Graphic;

struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.961f, 0.961f, 0.961f, 1};
  Color pressedColor{0.784f, 0.784f, 0.784f, 1};
  Color selectedColor{0.961f, 0.961f, 0.961f, 1};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
  float colorMultiplier = 1.f;
  float fadeDuration = 0.1f;  // seconds of real time

  void Reflect(Reflector& r);
};

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  enum class eTransition { None, ColorTint };
  enum class eSelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

  bool interactable() const { return m_Interactable; }
  void SetInteractable(bool v);
  // Its own flag and the groups above it.
  bool IsInteractable() const;
  Graphic* targetGraphic() const;
  void SetTargetGraphic(Graphic* g);
  eTransition transition() const { return m_Transition; }
  void SetTransition(eTransition t) { m_Transition = t; }
  const ColorBlock& colors() const { return m_Colors; }
  void SetColors(const ColorBlock& c);
  eSelectionState currentSelectionState() const { return m_State; }
  bool isPointerDown() const { return m_IsPointerDown; }

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;

  void Reflect(Reflector& r) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Catches a CanvasGroup above changing its interactable flag.
  void Update() override;
  virtual void DoStateTransition(eSelectionState state, bool instant);

 private:
  eSelectionState evaluate() const;
  void refresh(bool instant);

  bool m_Interactable = true;
  eTransition m_Transition = eTransition::ColorTint;
  ColorBlock m_Colors;
  Ref<Graphic> m_TargetGraphic;
  bool m_IsPointerDown = false;
  eSelectionState m_State = eSelectionState::Normal;
};

}  // namespace engine::canvas

namespace engine {
template <>
struct EnumNames<canvas::Selectable::eTransition> {
  static constexpr const char* const k_Names[] = {"None", "ColorTint"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 2;
};
}  // namespace engine
