/*
 * Runs a button's showing from set-up to reset. Setup installs the screen's handlers and turns the
 * button on; presses and releases then go to the standard button, the installed handler and the
 * matching event, in that order; OnDisable ends the showing through ResetState, which drops the
 * handlers and turns the button off. SetInteractable changes the flag and the tint together. Tints
 * are computed from colours captured once, before the first tint, so repeated switches do not
 * compound.
 */
#include "ui/buttons/extended_button.h"

#include "platform/canvas/canvas_group.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/image.h"
#include "platform/canvas/text.h"
#include "platform/engine/game_object.h"
#include "ui/sound_manager_base.h"

namespace TovrinSDKSlim::UI {

using engine::canvas::PointerEventData;

void ExtendedButton::Setup(Action i_OnClick, PointerAction i_OnDownEvent, PointerAction i_OnUpEvent,
                           PointerAction i_OnBeginDragEvent, PointerAction i_OnDragEvent,
                           PointerAction i_OnEndDragEvent) {
  if (m_IsSetup) return;
  ensureCaptured();
  m_IsSetup = true;
  if (i_OnClick) onClick().AddCallback(std::move(i_OnClick));
  storeHandlers(std::move(i_OnDownEvent), std::move(i_OnUpEvent), std::move(i_OnBeginDragEvent),
                std::move(i_OnDragEvent), std::move(i_OnEndDragEvent));
  SetInteractable(true);
}

// Overwrites all five handlers, so an argument left empty also removes the handler of that kind;
// ResetState clears them this way.
void ExtendedButton::storeHandlers(PointerAction i_OnDownEvent, PointerAction i_OnUpEvent,
                                   PointerAction i_OnBeginDragEvent, PointerAction i_OnDragEvent,
                                   PointerAction i_OnEndDragEvent) {
  OnDownEvent = std::move(i_OnDownEvent);
  OnUpEvent = std::move(i_OnUpEvent);
  OnBeginDragEvent = std::move(i_OnBeginDragEvent);
  OnDragEvent = std::move(i_OnDragEvent);
  OnEndDragEvent = std::move(i_OnEndDragEvent);
}

// Nothing here asks IsInteractable, so a press delivered to a disabled button still reaches the
// handler and onDown; a listener that cares must check.
void ExtendedButton::OnPointerDown(PointerEventData& eventData) {
  Button::OnPointerDown(eventData);
  if (OnDownEvent) OnDownEvent(eventData);
  onDown.Raise();
}

void ExtendedButton::OnPointerClick(PointerEventData& eventData) {
  using SoundManagerV1::SoundManagerBase;
  // Checked before the base class handles the click: a click callback may hide the button, and the
  // reset that follows empties onClick, so a later count could read zero and skip the sound.
  if (IsInteractable() && onClick().Count() > 0 && !SoundManagerBase::IsInstanceNull())
    SoundManagerBase::InstanceAs<SoundManagerBase>()->PlayUIClickSound();
  Button::OnPointerClick(eventData);
}

void ExtendedButton::OnPointerUp(PointerEventData& eventData) {
  Button::OnPointerUp(eventData);
  if (OnUpEvent) OnUpEvent(eventData);
  onUp.Raise();
}

void ExtendedButton::OnBeginDrag(PointerEventData& eventData) {
  if (OnBeginDragEvent) OnBeginDragEvent(eventData);
}

void ExtendedButton::OnDrag(PointerEventData& eventData) {
  if (OnDragEvent) OnDragEvent(eventData);
}

void ExtendedButton::OnEndDrag(PointerEventData& eventData) {
  if (OnEndDragEvent) OnEndDragEvent(eventData);
}

// onClick loses every callback, including those added outside Setup, and the cleared flag lets the
// next Setup through.
void ExtendedButton::ResetState() {
  m_IsSetup = false;
  onClick().Clear();
  storeHandlers({}, {}, {}, {}, {});
  SetInteractable(false);
}

void ExtendedButton::SetInteractable(bool i_Value) {
  ensureCaptured();
  Button::SetInteractable(i_Value);
  SetAssetsState(i_Value ? eButtonState::Normal : eButtonState::Disabled);
}

void ExtendedButton::SetGraphicsVisibility(bool i_Value) {
  ensureCaptured();
  if (engine::canvas::CanvasGroup* group = m_CanvasGroup.Get()) group->SetAlpha(i_Value ? 1.f : 0.f);
}

void ExtendedButton::SetAssetsState(eButtonState i_State) {
  // Multiplying from the stored colour makes the tint reversible: a red of 0.8 under a disabled
  // red of 0.5 shows 0.4, and Normal multiplies 0.8 by white's 1 to give 0.8 again.
  const engine::Color tint = i_State == eButtonState::Disabled ? colors().disabledColor : engine::Color::white();
  for (size_t i = 0; i < m_Images.size() && i < m_ImagesOriginalColors.size(); ++i) {
    engine::canvas::Image* image = m_Images[i].Get();
    if (image && image != m_OriginalImage.Get())
      image->SetColor(engine::canvas::Multiply(m_ImagesOriginalColors[i], tint));
  }
  for (size_t i = 0; i < m_Texts.size() && i < m_TextsOriginalColors.size(); ++i)
    if (engine::canvas::Text* text = m_Texts[i].Get())
      text->SetColor(engine::canvas::Multiply(m_TextsOriginalColors[i], tint));
  for (size_t i = 0; i < m_RichTexts.size(); ++i) {
    engine::canvas::Text* text = m_RichTexts[i].Get();
    if (!text) continue;
    if (i < m_RichTextsOriginalColors.size())
      text->SetColor(engine::canvas::Multiply(m_RichTextsOriginalColors[i], tint));
    if (i < m_RichTextsOutlineOriginalColors.size())
      text->SetOutlineColor(engine::canvas::Multiply(m_RichTextsOutlineOriginalColors[i], tint));
  }
}

// Data that leaves the tint arrays out gets them from the button's subtree as it is at wake, so the untinted
// colours are the authored ones.
void ExtendedButton::captureGraphics() {
  if (!m_CanvasGroup) m_CanvasGroup = GetComponent<engine::canvas::CanvasGroup>();
  if (!m_OriginalImage) m_OriginalImage = dynamic_cast<engine::canvas::Image*>(targetGraphic());
  if (m_Images.empty()) {
    for (engine::canvas::Image* image : GetComponentsInChildren<engine::canvas::Image>(true))
      if (image != m_OriginalImage.Get()) m_Images.emplace_back(image);
  }
  // Colours pair with images by index. A count that differs from the images' rebuilds the whole
  // array, and a missing image gets a white placeholder to keep later entries aligned; a matching
  // count keeps the stored colours.
  if (m_ImagesOriginalColors.size() != m_Images.size()) {
    m_ImagesOriginalColors.clear();
    for (auto& image : m_Images) m_ImagesOriginalColors.push_back(image ? image->color() : engine::Color::white());
  }
  // The search runs only when both lists are empty: if data fills one, the other stays as given.
  // An outline width above 0 decides which list a text joins.
  if (m_Texts.empty() && m_RichTexts.empty()) {
    for (engine::canvas::Text* text : GetComponentsInChildren<engine::canvas::Text>(true))
      (text->outlineWidth() > 0 ? m_RichTexts : m_Texts).emplace_back(text);
  }
  if (m_TextsOriginalColors.size() != m_Texts.size()) {
    m_TextsOriginalColors.clear();
    for (auto& text : m_Texts) m_TextsOriginalColors.push_back(text ? text->color() : engine::Color::white());
  }
  if (m_RichTextsOriginalColors.size() != m_RichTexts.size() ||
      m_RichTextsOutlineOriginalColors.size() != m_RichTexts.size()) {
    m_RichTextsOriginalColors.clear();
    m_RichTextsOutlineOriginalColors.clear();
    for (auto& text : m_RichTexts) {
      m_RichTextsOriginalColors.push_back(text ? text->color() : engine::Color::white());
      m_RichTextsOutlineOriginalColors.push_back(text ? text->outlineColor() : engine::Color::black());
    }
  }
}

void ExtendedButton::ensureCaptured() {
  if (m_Captured) return;
  // Set before the work so that a nested call returns at once. The base Awake must precede the
  // capture, which reads targetGraphic().
  m_Captured = true;
  Button::Awake();  // the target graphic, when the data left it out
  captureGraphics();
}

void ExtendedButton::Awake() {
  ensureCaptured();
}

void ExtendedButton::OnEnable() {
  Button::OnEnable();
}

void ExtendedButton::OnDisable() {
  Button::OnDisable();
  // A button that was never set up keeps its click callbacks and its interactable flag through a
  // hide.
  if (m_IsSetup) ResetState();
}

void ExtendedButton::Reflect(engine::Reflector& r) {
  Button::Reflect(r);
  r.Field("m_CanvasGroup", m_CanvasGroup);
  r.Field("m_OriginalImage", m_OriginalImage);
  r.Field("m_Images", m_Images);
  r.Field("m_ImagesOriginalColors", m_ImagesOriginalColors);
  r.Field("m_Texts", m_Texts);
  r.Field("m_TextsOriginalColors", m_TextsOriginalColors);
  r.Field("m_RichTexts", m_RichTexts);
  r.Field("m_RichTextsOriginalColors", m_RichTextsOriginalColors);
  r.Field("m_RichTextsOutlineOriginalColors", m_RichTextsOutlineOriginalColors);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::ExtendedButton);
