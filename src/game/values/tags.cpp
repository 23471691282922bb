/*
 * Uses the tag's number as an index, so the name table must keep the enumeration's order.
 */
#include "game/values/tags.h"

namespace QB::Game::Data {

std::string_view TagName(eTags i_Tag) {
  using Names = engine::EnumNames<eTags>;
  int i = static_cast<int>(i_Tag);
  return i >= 0 && i < Names::count ? Names::names[i] : std::string_view{};
}

}  // namespace QB::Game::Data
