#pragma once
// CanvasGroup: settings for a whole subtree of the interface. Its alpha multiplies into every graphic below it
// (groups nest: 0.5 under 0.5 draws at 0.25); interactable false makes every button below it non-interactable;
// blocksRaycasts false lets the pointer pass through every graphic below it. ignoreParentGroups stops the groups
// above from counting. A disabled group, or one on an inactive object, counts for nothing.
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace engine {
class GameObject;
}

namespace engine::canvas {

class CanvasGroup : public Component {
 public:
  float alpha() const { return m_Alpha; }
  void SetAlpha(float a) { m_Alpha = Mathf::Clamp01(a); }
  bool interactable() const { return m_Interactable; }
  void SetInteractable(bool v) { m_Interactable = v; }
  bool blocksRaycasts() const { return m_BlocksRaycasts; }
  void SetBlocksRaycasts(bool v) { m_BlocksRaycasts = v; }
  bool ignoreParentGroups() const { return m_IgnoreParentGroups; }
  void SetIgnoreParentGroups(bool v) { m_IgnoreParentGroups = v; }

  // What the groups at and above an object make of it.
  static float AlphaFor(const GameObject& go);
  static bool AllowsInteraction(const GameObject& go);
  static bool BlocksRaycasts(const GameObject& go);

  void Reflect(Reflector& r) override;

 private:
  float m_Alpha = 1.f;
  bool m_Interactable = true;
  bool m_BlocksRaycasts = true;
  bool m_IgnoreParentGroups = false;
};

}  // namespace engine::canvas
