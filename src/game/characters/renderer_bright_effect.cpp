/*
 * Tweens the material colours of the child renderers to a bright shade and back. The first
 * StartEffect records the renderers and their resting colours; each call then stops the running
 * tweens and starts new ones that end on the recorded colours, so overlapping flashes still settle
 * correctly.
 */
#include "game/characters/renderer_bright_effect.h"

#include "platform/engine/game_object.h"
#include "platform/render/renderer.h"

namespace QB::Game::Characters {

void RendererBrightEffect::StartEffect() {
  // Recorded once, because a later call may come mid-flash and would take a brightened colour for
  // the resting one.
  if (!m_Recorded) {
    m_Recorded = true;
    for (auto* r : GetComponentsInChildren<engine::render::Renderer>()) {
      RendererData d;
      d.Renderer = r;
      for (const auto& m : r->materials()) d.OriginalColors.push_back(m.color());
      m_RendererDatas.push_back(std::move(d));
    }
  }
  for (auto& d : m_RendererDatas) {
    for (auto& t : d.Tweens) t.Kill();
    d.Tweens.clear();
  }
  // Must run before the loop below, which dereferences each renderer without a check.
  std::erase_if(m_RendererDatas, [](const RendererData& d) { return !d.Renderer; });
  for (auto& d : m_RendererDatas) {
    engine::render::Renderer* r = d.Renderer.Get();
    // The material count may have changed since recording, so only indices present in both lists
    // are animated.
    size_t n = std::min(r->materials().size(), d.OriginalColors.size());
    for (size_t i = 0; i < n; ++i) {
      engine::Ref<engine::render::Renderer> ref(r);
      auto get = [ref, i] { return ref && i < ref->materials().size() ? ref->materials()[i].color() : engine::Color{}; };
      auto set = [ref, i](engine::Color c) {
        if (ref && i < ref->materials().size()) ref->materials()[i].SetColor(c);
      };
      engine::Color bright = m_Color.GetColor(r->materials()[i].color());
      // With the default times one flash lasts 0.06 + 0.25 = 0.31 s.
      engine::tween::Sequence s = engine::tween::CreateSequence();
      s.Append(engine::tween::To(get, set, bright, m_TimeToBright).SetEase(engine::tween::Ease::Linear));
      s.Append(engine::tween::To(get, set, d.OriginalColors[i], m_TimeToNormal).SetEase(engine::tween::Ease::Linear));
      s.SetTarget(r);
      d.Tweens.push_back(s);
    }
  }
}

void RendererBrightEffect::Reflect(engine::Reflector& r) {
  r.Field("m_TimeToBright", m_TimeToBright);
  r.Field("m_TimeToNormal", m_TimeToNormal);
  r.Field("m_Color", m_Color);
}

}  // namespace QB::Game::Characters

ENGINE_REGISTER_COMPONENT(QB::Game::Characters::RendererBrightEffect);
