/*
 * Supplies the lookup, serialisation and playback code behind materials, renderers and particle
 * systems. Reflect methods name the fields that are stored, derived renderers handing on to the
 * base first, and a particle system's play state is left out of them. Enabled particle systems put
 * themselves into a per-runtime list through OnEnable and OnDisable.
 */
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/render/material.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"

namespace engine::render {

float Material::GetFloat(const std::string& name) const {
  auto it = m_Floats.find(name);
  return it == m_Floats.end() ? 0.f : it->second;
}

const std::string& Material::GetTexture(const std::string& name) const {
  // Static, because the result is a reference: an unset name still needs a string that outlives
  // the call.
  static const std::string k_None;
  auto it = m_Textures.find(name);
  return it == m_Textures.end() ? k_None : it->second;
}

Material& Renderer::material() {
  if (m_Materials.empty()) m_Materials.emplace_back();
  return m_Materials.front();
}

void Renderer::Reflect(Reflector& r) {
  r.Field("m_Materials", m_Materials);
  r.Field("m_CastShadows", m_CastShadows);
  r.Field("m_BlobShadow", m_BlobShadow);
}

void MeshRenderer::Reflect(Reflector& r) {
  Renderer::Reflect(r);
  r.Field("m_Mesh", m_Mesh);
}

void TrailRenderer::Reflect(Reflector& r) {
  Renderer::Reflect(r);
  r.Field("m_Time", m_Time);
  r.Field("m_WidthMultiplier", m_WidthMultiplier);
}

void ParticleSystem::Play() {
  m_Playing = true;
  m_StartTime = Runtime::HasCurrent() ? Time::time() : 0;
  ++m_PlayCount;
}

void ParticleSystem::Stop() { m_Playing = false; }

bool ParticleSystem::isPlaying() const {
  // The flag stays set after a one-shot effect has run out, so time decides. With duration 1 and
  // startLifetime 0.8 this is true until 1.8 seconds after Play, when the last particles have
  // died.
  if (!m_Playing) return false;
  return m_Main.loop || !Runtime::HasCurrent() || Time::time() - m_StartTime < m_Main.duration + m_Main.startLifetime;
}

const std::vector<ParticleSystem*>& ParticleSystem::Enabled() { return EnabledList<ParticleSystem>::All(); }
void ParticleSystem::OnEnable() { EnabledList<ParticleSystem>::Add(this, m_Slot); }
void ParticleSystem::OnDisable() { EnabledList<ParticleSystem>::Remove(m_Slot); }

void ParticleSystem::Start() {
  if (m_PlayOnAwake) Play();
}

void ParticleSystem::Reflect(Reflector& r) {
  r.Field("main", m_Main);
  r.Field("m_BurstCount", m_BurstCount);
  r.Field("m_EndColor", m_EndColor);
  r.Field("m_PlayOnAwake", m_PlayOnAwake);
}

}  // namespace engine::render

ENGINE_REGISTER_COMPONENT(engine::render::MeshRenderer);
ENGINE_REGISTER_COMPONENT(engine::render::ParticleSystem);
ENGINE_REGISTER_COMPONENT(engine::render::TrailRenderer);
