#pragma once
// The tags that triggers compare against. Scene objects carry a value's name as their tag text ("Player"), so data
// files name tags the same way code does.
#include <string_view>

#include "platform/engine/reflect.h"

namespace QB::Game::Data {

enum class eTags { CharacterCrowd = 0, Player = 1, Ball = 2, CharacterEnemy = 3 };

// The tag text of a value; empty for a value outside the enumeration.
std::string_view TagName(eTags i_Tag);

}  // namespace QB::Game::Data

namespace engine {
template <>
struct EnumNames<QB::Game::Data::eTags> {
  static constexpr const char* const k_Names[] = {"CharacterCrowd", "Player", "Ball", "CharacterEnemy"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 4;
};
}  // namespace engine
