/*
 * Joins the skins' looks into one list and resolves a look's name by linear search, both in list
 * order.
 */
#include "core/templates_data.h"

#include <algorithm>

namespace QB::Game::Data {

std::vector<std::string> TemplatesSkinsData::SkinNames() const {
  std::vector<std::string> names;
  for (const SkinTemplateData& skin : m_Skins) names.insert(names.end(), skin.Names.begin(), skin.Names.end());
  return names;
}

engine::TemplateRef TemplatesSkinsData::GetSkin(std::string_view i_Name) const {
  // A name listed under two skins resolves to the earlier one, though SkinNames returns it twice.
  for (const SkinTemplateData& skin : m_Skins)
    if (std::find(skin.Names.begin(), skin.Names.end(), i_Name) != skin.Names.end()) return skin.Skin;
  return m_Skins.empty() ? nullptr : m_Skins.front().Skin;
}

}  // namespace QB::Game::Data
