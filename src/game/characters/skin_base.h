#pragma once
// The visible body of a character: its renderers, its main colour and, optionally, a ragdoll puppet.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine::anim {
class Ragdoll;
}
namespace engine::render {
class Renderer;
}

namespace QB::Game::Characters {

class SkinBase : public engine::Component {
 public:
  std::string Avatar;  // the rig the animator needs for this body

  virtual std::vector<std::string> SkinNames() const { return {}; }
  virtual void SetSkinName(const std::string& i_Name) {}
  bool IsHaveSkin(const std::string& i_Name) const;
  // The colour of the first renderer's material; white without renderers.
  engine::Color MainColor();
  virtual void SetMainColor(const engine::Color& i_Color);
  engine::anim::Ragdoll* Puppet() const { return m_Puppet.Get(); }

  void Reflect(engine::Reflector& r) override;

 protected:
  const std::vector<engine::Ref<engine::render::Renderer>>& mainRenderers();

  engine::Ref<engine::anim::Ragdoll> m_Puppet;
  std::vector<engine::Ref<engine::render::Renderer>> m_MainRenderers;
  bool m_RenderersGathered = false;
};

// A skin whose looks are named groups of child objects; one group is shown at a time.
class SkinSimple : public SkinBase {
 public:
  struct SkinData {
    std::string Name;
    std::vector<engine::Ref<engine::GameObject>> Objects;
    void Reflect(engine::Reflector& r) {
      r.Field("Name", Name);
      r.Field("Objects", Objects);
    }
  };

  std::vector<std::string> SkinNames() const override;
  // Shows the first look of that name; the first look when none has it.
  void SetSkinName(const std::string& i_Name) override;
  void setSkinIndex(int i_Index);
  // One look per child of parent, named after it.
  void initInEditor(engine::Transform& i_Parent);

  const std::vector<SkinData>& SkinDatas() const { return m_SkinDatas; }
  void Reflect(engine::Reflector& r) override;

 private:
  std::vector<SkinData> m_SkinDatas;
};

}  // namespace QB::Game::Characters
