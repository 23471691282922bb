/*
 * Plays one tween at a time on its UI element and keeps the element's resting look as the
 * reference for both directions. The first start captures that look, and each start kills the
 * running tween. A show then puts the look back before moving from the hidden state to it, while a
 * hide leaves from wherever the element stands. Enabling can trigger the show by itself, and
 * disabling drops the tween half way. The tween's callbacks hold references that they test before
 * use.
 */
#include "ui/menu_object.h"

#include "platform/canvas/canvas_group.h"
#include "platform/canvas/image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/text.h"
#include "platform/engine/game_object.h"

namespace TovrinSDKSlim::MenuManagerV1 {

using engine::Color;
using engine::Vector2;
using engine::Vector3;
namespace tween = engine::tween;

void MenuObject::AnimationData::Reflect(engine::Reflector& r) {
  r.Field("Type", Type);
  r.Field("Time", Time);
  r.Field("Delay", Delay);
  r.Field("Ease", Ease);
  r.Field("Position", Position);
  r.Field("Object", Object);
}

namespace {
// Writes the whole colour back with a new alpha, so the tint's red, green and blue survive a fade.
void setAlpha(engine::canvas::Graphic& g, float a) {
  Color c = g.color();
  c.a = a;
  g.SetColor(c);
}
}  // namespace

// Runs once, guarded by captured in startAnimation, and must see the element before an animation
// has changed it. A later call would take a half-faded alpha or a zero scale for the resting look.
void MenuObject::captureDefaultData() {
  DefaultData& d = m_DefaultData;
  d.captured = true;
  d.Group = GetComponent<engine::canvas::CanvasGroup>();
  d.Image = GetComponent<engine::canvas::Image>();
  d.Text = GetComponent<engine::canvas::Text>();
  d.Rect = GetComponent<engine::canvas::RectTransform>();
  // Lowest to highest precedence: the image's alpha (only without a group), the text's, the group's.
  if (d.Image && !d.Group) d.Alpha = d.Image->color().a;
  if (d.Text) d.Alpha = d.Text->color().a;
  if (d.Group) d.Alpha = d.Group->alpha();
  if (engine::canvas::RectTransform* rect = d.Rect.Get()) d.Position = rect->anchoredPosition();
  d.Scale = transform().localScale();
}

// Needs a capture first: without one it would force the scale to the initial 1, 1, 1.
void MenuObject::setDefaultData() {
  const DefaultData& d = m_DefaultData;
  if (d.Image && !d.Group) setAlpha(*d.Image, d.Alpha);
  if (d.Text) setAlpha(*d.Text, d.Alpha);
  if (d.Group) d.Group->SetAlpha(d.Alpha);
  transform().SetLocalScale(d.Scale);
  if (engine::canvas::RectTransform* rect = d.Rect.Get()) rect->SetAnchoredPosition(d.Position);
}

bool MenuObject::hasFadeTarget() const { return m_DefaultData.Group || m_DefaultData.Image || m_DefaultData.Text; }

// The 0 for a missing target is never tweened, since startAnimation tests hasFadeTarget first.
float MenuObject::fadeAlpha() const {
  const DefaultData& d = m_DefaultData;
  if (d.Group) return d.Group->alpha();
  if (d.Image) return d.Image->color().a;
  return d.Text ? d.Text->color().a : 0.f;
}

void MenuObject::setFadeAlpha(float i_Alpha) {
  DefaultData& d = m_DefaultData;
  if (d.Group) {
    d.Group->SetAlpha(i_Alpha);
  } else if (d.Image) {
    setAlpha(*d.Image, i_Alpha);
  } else if (d.Text) {
    setAlpha(*d.Text, i_Alpha);
  }
}

void MenuObject::startAnimation(bool i_Show, std::function<void()> i_Completion) {
  if (!m_DefaultData.captured) captureDefaultData();
  // The old tween goes before the look is restored, or it could go on writing its values over the
  // new animation's.
  m_Tween.Kill();
  m_Tween = {};
  const AnimationData& a = i_Show ? m_ShowAnimation : m_HideAnimation;
  // A hide skips this and leaves from the current look: after a show stopped at alpha 0.4 it fades
  // from 0.4 to 0.
  if (i_Show) setDefaultData();
  engine::Ref<MenuObject> self(this);
  tween::Tween t;
  switch (a.Type) {
    case eType::Fade:
      if (hasFadeTarget()) {
        // Set now rather than by the tween, so the element is already invisible while Delay runs.
        if (i_Show) setFadeAlpha(0);
        t = tween::To([self] { return self ? self->fadeAlpha() : 0.f; },
                      [self](float v) {
                        if (self) self->setFadeAlpha(v);
                      },
                      i_Show ? m_DefaultData.Alpha : 0.f, a.Time);
      }
      break;
    case eType::MoveAnchor:
      if (engine::canvas::RectTransform* rect = m_DefaultData.Rect.Get()) {
        engine::Ref<engine::canvas::RectTransform> ref(rect);
        if (i_Show) rect->SetAnchoredPosition(a.Position);
        t = tween::To([ref] { return ref ? ref->anchoredPosition() : Vector2{}; },
                      [ref](Vector2 v) {
                        if (ref) ref->SetAnchoredPosition(v);
                      },
                      i_Show ? m_DefaultData.Position : a.Position, a.Time);
      }
      break;
    case eType::Scale:
      if (i_Show) transform().SetLocalScale(Vector3{});
      t = tween::DOScale(transform(), i_Show ? m_DefaultData.Scale : Vector3{}, a.Time);
      break;
    // The two switch types act at once and make no tween, so Time and Delay don't hold them back.
    // The type, not i_Show, decides between on and off.
    case eType::EnableGO:
      if (engine::GameObject* go = a.Object.Get()) go->SetActive(true);
      break;
    case eType::DisableGO:
      if (engine::GameObject* go = a.Object.Get()) go->SetActive(false);
      break;
  }
  if (!t.IsActive()) return;  // no tween: the completion action is never called
  t.SetEase(a.Ease).SetDelay(a.Delay).SetUpdate(true).SetTarget(this);
  // An empty function, as OnEnable passes, tests false and is not installed; calling one would
  // throw.
  if (i_Completion) t.OnComplete(std::move(i_Completion));
  m_Tween = t;
}

void MenuObject::StartShowAnimation(std::function<void()> i_Completion) { startAnimation(true, std::move(i_Completion)); }
void MenuObject::StartHideAnimation(std::function<void()> i_Completion) { startAnimation(false, std::move(i_Completion)); }

void MenuObject::StartHideAnimationAndDisable() {
  // The callback keeps the game object rather than this component, and tests it because the object
  // may be gone when the hide ends.
  engine::Ref<engine::GameObject> go(&gameObject());
  startAnimation(false, [go] {
    if (engine::GameObject* g = go.Get()) g->SetActive(false);
  });
}

void MenuObject::OnEnable() {
  if (m_ShowAnimationOnEnable) StartShowAnimation({});
}

// The element may be left half faded or half moved; the next show repairs that through
// setDefaultData.
void MenuObject::OnDisable() {
  m_Tween.Kill();
  m_Tween = {};
}

void MenuObject::Reflect(engine::Reflector& r) {
  r.Field("m_ShowAnimationOnEnable", m_ShowAnimationOnEnable);
  r.Field("m_ShowAnimation", m_ShowAnimation);
  r.Field("m_HideAnimation", m_HideAnimation);
}

}  // namespace TovrinSDKSlim::MenuManagerV1

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::MenuManagerV1::MenuObject);
