#pragma once
// How many collectors each level has (GameConfig.Levels).
#include <utility>
#include <vector>

#include "game/values/range_int_value.h"
#include "platform/engine/reflect.h"

namespace QB::Game::Data {

class LevelsVariablesEditor {
 public:
  // Collectors without a table: the player and three enemies.
  static constexpr int k_DefaultCharacterCount = 4;

  LevelsVariablesEditor() = default;
  explicit LevelsVariablesEditor(std::vector<RangeIntValue> i_Counts) : m_Counts(std::move(i_Counts)) {}

  // A new draw for storage's current level, the player's character included. Level n reads entry n - 1; levels past
  // the table read its last entry.
  int GetNewRandomCharacterCount() const;
  const std::vector<RangeIntValue>& Counts() const { return m_Counts; }

  void Reflect(engine::Reflector& r) { r.Field("m_Counts", m_Counts); }

 private:
  std::vector<RangeIntValue> m_Counts;  // one entry per level, from level 1
};

}  // namespace QB::Game::Data
