/*
 * Combines the canvas groups that apply to an object by walking from it to the top of the
 * hierarchy. One walk serves the three queries: alpha multiplies over the groups it meets, while
 * the two flags stop at the first group that says no.
 */
#include "platform/canvas/canvas_group.h"

#include "platform/engine/game_object.h"

namespace engine::canvas {

namespace {
// Calls f on each counting group from go upwards until f returns false or a group ignores its parents.
template <class F>
void eachGroup(const GameObject& go, F&& f) {
  for (const Transform* t = &go.transform(); t; t = t->parent()) {
    CanvasGroup* g = t->gameObject().GetComponent<CanvasGroup>();
    if (!g || !g->isActiveAndEnabled()) continue;
    // f runs first, so a group that ignores its parents still counts itself.
    if (!f(*g) || g->ignoreParentGroups()) return;
  }
}
}  // namespace

float CanvasGroup::AlphaFor(const GameObject& go) {
  float a = 1;
  eachGroup(go, [&](const CanvasGroup& g) {
    a *= g.alpha();
    return true;
  });
  return a;
}

bool CanvasGroup::AllowsInteraction(const GameObject& go) {
  bool allowed = true;
  eachGroup(go, [&](const CanvasGroup& g) { return allowed = g.interactable(); });
  return allowed;
}

bool CanvasGroup::BlocksRaycasts(const GameObject& go) {
  bool blocks = true;
  eachGroup(go, [&](const CanvasGroup& g) { return blocks = g.blocksRaycasts(); });
  return blocks;
}

void CanvasGroup::Reflect(Reflector& r) {
  r.Field("m_Alpha", m_Alpha);
  r.Field("m_Interactable", m_Interactable);
  r.Field("m_BlocksRaycasts", m_BlocksRaycasts);
  r.Field("m_IgnoreParentGroups", m_IgnoreParentGroups);
  // Loaded values bypass SetAlpha, so its 0 to 1 range is restored here.
  if (r.IsReading()) m_Alpha = Mathf::Clamp01(m_Alpha);
}

}  // namespace engine::canvas

ENGINE_REGISTER_COMPONENT(engine::canvas::CanvasGroup);
