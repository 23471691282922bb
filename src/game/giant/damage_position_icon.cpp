/*
 * Shows and hides a ground marker by switching its renderer's object on and off and fading its
 * material's alpha. Show and Hide both stop the running fade and make sure the default colour is
 * stored, then either jump to the end state or tween from the alpha the material has now. A call
 * that interrupts the opposite fade therefore carries on without a visible jump.
 */
#include "game/giant/damage_position_icon.h"

#include "platform/engine/game_object.h"
#include "platform/render/renderer.h"

namespace QB::Game::Objects {

using engine::tween::Ease;

// Reads the colour once only: a later reading could take a half-faded alpha for the default.
void DamagePositionIcon::init() {
  if (m_WasInit) return;
  m_WasInit = true;
  if (engine::render::Renderer* renderer = m_MeshRenderer.Get()) m_DefaultColor = renderer->material().color();
}

bool DamagePositionIcon::IsShown() const {
  engine::render::Renderer* renderer = m_MeshRenderer.Get();
  return renderer && renderer->gameObject().activeSelf();
}

void DamagePositionIcon::setAlpha(float i_Alpha) {
  if (engine::render::Renderer* renderer = m_MeshRenderer.Get()) {
    engine::Color c = renderer->material().color();
    c.a = i_Alpha;
    renderer->material().SetColor(c);
  }
}

void DamagePositionIcon::Show(bool i_IsAnimation) {
  // A fade-out left running would pull the alpha down against the new fade and switch the marker
  // off when it ended.
  m_ShowHideTween.Kill();
  init();
  engine::render::Renderer* renderer = m_MeshRenderer.Get();
  if (!renderer) return;
  engine::GameObject& marker = renderer->gameObject();
  if (!i_IsAnimation) {
    marker.SetActive(true);
    renderer->material().SetColor(m_DefaultColor);
    return;
  }
  // Only a marker that is off starts from zero alpha, set before the object goes on so it never
  // appears at full colour. One caught fading out at 0.4 rises from 0.4.
  if (!marker.activeSelf()) {
    engine::Color c = m_DefaultColor;
    c.a = 0;
    renderer->material().SetColor(c);
    marker.SetActive(true);
  }
  // Up to the template's own alpha, so a see-through marker looks the same shown either way.
  engine::Ref<engine::render::Renderer> ref(renderer);
  m_ShowHideTween = engine::tween::To([ref] { return ref ? ref->material().color().a : 0.f; },
                                      [this](float a) { setAlpha(a); }, m_DefaultColor.a, m_ShowTime)
                        .SetEase(Ease::Linear)
                        .SetTarget(this);
}

void DamagePositionIcon::Hide(bool i_IsAnimation) {
  m_ShowHideTween.Kill();
  init();
  engine::render::Renderer* renderer = m_MeshRenderer.Get();
  if (!renderer) return;
  // The alpha stays where it was; either way through Show sets it again for a marker that is off.
  if (!i_IsAnimation) {
    renderer->gameObject().SetActive(false);
    return;
  }
  engine::Ref<engine::render::Renderer> ref(renderer);
  m_ShowHideTween = engine::tween::To([ref] { return ref ? ref->material().color().a : 0.f; },
                                      [this](float a) { setAlpha(a); }, 0.f, m_HideTime)
                        .SetEase(Ease::Linear)
                        .SetTarget(this)
                        .OnComplete([ref] {
                          // The object goes off only when the fade ends, so IsShown still returns
                          // true while the marker is fading out.
                          if (ref) ref->gameObject().SetActive(false);
                        });
}

void DamagePositionIcon::LateUpdate() {
  // Done in LateUpdate, after the turns made in this frame's Update, so the marker does not show
  // them.
  transform().SetRotation(engine::Quaternion::identity());
}

void DamagePositionIcon::Reflect(engine::Reflector& r) {
  r.Field("m_MeshRenderer", m_MeshRenderer);
  r.Require("m_MeshRenderer");
  r.Field("m_ShowTime", m_ShowTime);
  r.Field("m_HideTime", m_HideTime);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::DamagePositionIcon);
