#pragma once
// Renderers: what an object looks like. Headless they are plain data; the window's renderer draws them.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/render/material.h"

namespace engine::render {

class Renderer : public Component {
 public:
  // The first material; adds one when there is none.
  Material& material();
  std::vector<Material>& materials() { return m_Materials; }
  const std::vector<Material>& materials() const { return m_Materials; }
  void SetMaterials(std::vector<Material> m) { m_Materials = std::move(m); }
  bool castShadows() const { return m_CastShadows; }

  void Reflect(Reflector& r) override;

 protected:
  std::vector<Material> m_Materials;
  bool m_CastShadows = true;
};

// A procedural mesh by name ("sphere", "capsule", "cylinder", "box", "disc", "humanoid.body", ...), scaled by the
// object's transform.
class MeshRenderer : public Renderer {
 public:
  const std::string& mesh() const { return m_Mesh; }
  void SetMesh(std::string mesh) { m_Mesh = std::move(mesh); }
  void Reflect(Reflector& r) override;

 private:
  std::string m_Mesh = "box";
};

// A motion trail behind a moving object: a ribbon time seconds long, widthMultiplier wide, in its material's colour.
class TrailRenderer : public Renderer {
 public:
  float time() const { return m_Time; }
  void SetTime(float seconds) { m_Time = seconds; }
  float widthMultiplier() const { return m_WidthMultiplier; }
  void SetWidthMultiplier(float w) { m_WidthMultiplier = w; }
  void Reflect(Reflector& r) override;

 private:
  float m_Time = 0.3f;
  float m_WidthMultiplier = 1.f;
};

}  // namespace engine::render
