#pragma once
// A material: colour, named float and texture properties, read by the renderer. Renderers own their own instances
// (copied on first write), so tinting one enemy never tints another.
#include <map>
#include <memory>
#include <string>

#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace engine::render {

class Material {
 public:
  Material() = default;
  explicit Material(std::string shader) : m_Shader(std::move(shader)) {}

  const std::string& shader() const { return m_Shader; }
  const Color& color() const { return m_Color; }
  void SetColor(const Color& c) { m_Color = c; }
  // Named float, e.g. "_Progress" of the health bar; 0 when never set.
  float GetFloat(const std::string& name) const;
  void SetFloat(const std::string& name, float v) { m_Floats[name] = v; }
  bool HasFloat(const std::string& name) const { return m_Floats.count(name) != 0; }
  // Named texture by asset name, e.g. "_SecTex" of the ball face.
  const std::string& GetTexture(const std::string& name) const;
  void SetTexture(const std::string& name, std::string texture) { m_Textures[name] = std::move(texture); }

  void Reflect(Reflector& r) {
    r.Field("shader", m_Shader);
    r.Field("color", m_Color);
    r.Field("floats", m_Floats);
    r.Field("textures", m_Textures);
  }

 private:
  std::string m_Shader = "lit";
  Color m_Color = Color::white();
  std::map<std::string, float> m_Floats;
  std::map<std::string, std::string> m_Textures;
};

}  // namespace engine::render
