// The small components only characters use: the health bar, the pop-in/pop-out, the particle tint.
#include "game/characters/health_bar.h"
#include "game/characters/particle_color_updater.h"
#include "game/characters/simple_show_hide_object.h"
#include "platform/engine/game_object.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"

namespace QB::Game::Characters {

using engine::tween::Ease;

// Kills the running animation before anything else, so an older tween cannot overwrite the value
// set here, even on the instant path.
void HealthBar::SetHealth(float i_Progression, bool i_IsAnimation) {
  m_SetProgressionTween.Kill();
  engine::render::Renderer* renderer = m_MeshRenderer.Get();
  if (!renderer) return;
  // The material wants the emptied share, so a health of 0.75 becomes 0.25. Nothing clamps it:
  // callers pass 0 to 1.
  float target = 1 - i_Progression;
  if (!i_IsAnimation) {
    renderer->material().SetFloat(k_Progress, target);
    return;
  }
  // The tween outlives this call, so its callbacks hold a Ref and test it in case the renderer is
  // gone by then.
  engine::Ref<engine::render::Renderer> ref(renderer);
  m_SetProgressionTween =
      engine::tween::To([ref] { return ref ? ref->material().GetFloat(k_Progress) : 0.f; },
                        [ref](float v) {
                          if (ref) ref->material().SetFloat(k_Progress, v);
                        },
                        target, 0.15f)
          .SetEase(Ease::Linear)
          .SetTarget(renderer);
}

void HealthBar::Reflect(engine::Reflector& r) {
  r.Field("ShowHideObject", ShowHideObject);
  r.Field("m_MeshRenderer", m_MeshRenderer);
}

void SimpleShowHideObject::Show(bool i_IsAnimation) {
  m_ShowHideTween.Kill();
  engine::GameObject* root = m_Root.Get();
  if (!root) return;
  if (!i_IsAnimation) {
    root->transform().SetLocalScale(engine::Vector3::one());
    root->SetActive(true);
    return;
  }
  // Only a hidden object starts from zero scale. One caught halfway through hiding is still active
  // and grows back from its present size, without a jump.
  if (!root->activeSelf()) {
    root->transform().SetLocalScale(engine::Vector3::zero());
    root->SetActive(true);
  }
  m_ShowHideTween = engine::tween::DOScale(root->transform(), 1.f, m_Time).SetEase(Ease::OutSine);
}

void SimpleShowHideObject::Hide(bool i_IsAnimation) {
  m_ShowHideTween.Kill();
  engine::GameObject* root = m_Root.Get();
  if (!root) return;
  if (!i_IsAnimation) {
    // The scale is left alone here, because Show sets it again whenever it activates the object.
    root->SetActive(false);
    return;
  }
  engine::Ref<engine::GameObject> ref(root);
  // Deactivation waits for the end of the tween, otherwise the shrinking would not be seen.
  m_ShowHideTween = engine::tween::DOScale(root->transform(), 0.f, m_Time).SetEase(Ease::OutSine).OnComplete([ref] {
    if (ref) ref->SetActive(false);
  });
}

void SimpleShowHideObject::Reflect(engine::Reflector& r) {
  r.Field("m_Root", m_Root);
  r.Field("m_Time", m_Time);
}

void ParticleColorUpdater::SetColor(const engine::Color& i_Color) {
  for (auto& p : m_Particles) {
    // Unset entries in the list are skipped.
    if (!p) continue;
    engine::Color& c = p->main().startColor;
    c = {i_Color.r, i_Color.g, i_Color.b, c.a};
  }
}

void ParticleColorUpdater::Reflect(engine::Reflector& r) { r.Field("m_Particles", m_Particles); }

}  // namespace QB::Game::Characters

ENGINE_REGISTER_COMPONENT(QB::Game::Characters::HealthBar);
ENGINE_REGISTER_COMPONENT(QB::Game::Characters::SimpleShowHideObject);
ENGINE_REGISTER_COMPONENT(QB::Game::Characters::ParticleColorUpdater);
