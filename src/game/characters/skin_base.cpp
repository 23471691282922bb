/*
 * Reads and sets the colour of a body's renderers and switches between its named looks. The colour
 * methods go through mainRenderers, which gathers the list on first use and caches it. Choosing a
 * look empties that cache, so the next colour call gathers again.
 */
#include "game/characters/skin_base.h"

#include <algorithm>

#include "platform/anim/ragdoll.h"
#include "platform/engine/game_object.h"
#include "platform/render/renderer.h"

namespace QB::Game::Characters {

bool SkinBase::IsHaveSkin(const std::string& i_Name) const {
  auto names = SkinNames();
  return std::find(names.begin(), names.end(), i_Name) != names.end();
}

const std::vector<engine::Ref<engine::render::Renderer>>& SkinBase::mainRenderers() {
  // A flag rather than an empty-list test, so a body without renderers is not searched on every
  // call.
  if (!m_RenderersGathered) {
    m_RenderersGathered = true;
    for (auto* r : GetComponentsInChildren<engine::render::Renderer>()) m_MainRenderers.emplace_back(r);
  }
  return m_MainRenderers;
}

engine::Color SkinBase::MainColor() {
  for (auto& r : mainRenderers())
    if (r) return r->material().color();
  return engine::Color::white();
}

// Paints every material of the gathered renderers, whereas MainColor reads back just one.
void SkinBase::SetMainColor(const engine::Color& i_Color) {
  for (auto& r : mainRenderers())
    if (r)
      for (auto& m : r->materials()) m.SetColor(i_Color);
}

void SkinBase::Reflect(engine::Reflector& r) {
  r.Field("Avatar", Avatar);
  r.Field("m_Puppet", m_Puppet);
}

std::vector<std::string> SkinSimple::SkinNames() const {
  std::vector<std::string> out;
  for (const auto& d : m_SkinDatas) out.push_back(d.Name);
  return out;
}

void SkinSimple::SetSkinName(const std::string& i_Name) {
  // Everything is hidden before anything is shown, because looks may share an object; hiding
  // afterwards could switch off part of the chosen look.
  for (auto& d : m_SkinDatas)
    for (auto& o : d.Objects)
      if (o) o->SetActive(false);
  auto it = std::find_if(m_SkinDatas.begin(), m_SkinDatas.end(), [&](const SkinData& d) { return d.Name == i_Name; });
  if (it == m_SkinDatas.end()) {
    if (m_SkinDatas.empty()) return;
    it = m_SkinDatas.begin();
  }
  for (auto& o : it->Objects)
    if (o) o->SetActive(true);
  m_RenderersGathered = false;  // the shown renderers changed
  m_MainRenderers.clear();
}

void SkinSimple::setSkinIndex(int i_Index) {
  // Needed before the clamp, whose upper bound would be -1 for an empty list, below its lower
  // bound.
  if (m_SkinDatas.empty()) return;
  // With three looks, 7 becomes 2 and -1 becomes 0.
  i_Index = std::clamp(i_Index, 0, int(m_SkinDatas.size()) - 1);
  SetSkinName(m_SkinDatas[size_t(i_Index)].Name);
}

void SkinSimple::initInEditor(engine::Transform& i_Parent) {
  m_SkinDatas.clear();
  for (engine::Transform* child : i_Parent.children())
    m_SkinDatas.push_back({child->gameObject().name(), {engine::Ref<engine::GameObject>(&child->gameObject())}});
}

void SkinSimple::Reflect(engine::Reflector& r) {
  SkinBase::Reflect(r);
  r.Field("m_SkinDatas", m_SkinDatas);
}

}  // namespace QB::Game::Characters

ENGINE_REGISTER_COMPONENT(QB::Game::Characters::SkinSimple);
