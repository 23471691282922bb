#pragma once
// Object templates the game picks by name at run time (GameConfig.Templates).
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/reflect.h"

namespace QB::Game::Data {

// The characters' interchangeable bodies. Each entry is a skin template with the names of the looks it can show, in
// its own order; a character asks for a look by name and gets the template that has it.
class TemplatesSkinsData {
 public:
  struct SkinTemplateData {
    engine::TemplateRef Skin;
    std::vector<std::string> Names;
    void Reflect(engine::Reflector& r) {
      r.Field("Skin", Skin);
      r.Field("Names", Names);
    }
  };

  TemplatesSkinsData() = default;
  explicit TemplatesSkinsData(std::vector<SkinTemplateData> i_Skins) : m_Skins(std::move(i_Skins)) {}

  // Every skin's names, in list order.
  std::vector<std::string> SkinNames() const;
  // The first skin that has the name (exact, case-sensitive); else the first skin; null when there are none.
  engine::TemplateRef GetSkin(std::string_view i_Name) const;
  const std::vector<SkinTemplateData>& Skins() const { return m_Skins; }

  void Reflect(engine::Reflector& r) { r.Field("m_Skins", m_Skins); }

 private:
  std::vector<SkinTemplateData> m_Skins;
};

class TemplatesData {
 public:
  TemplatesSkinsData Skins;

  void Reflect(engine::Reflector& r) { r.Field("Skins", Skins); }
};

}  // namespace QB::Game::Data
