/*
 * Draws a level's collector count from the table entry that storage's current level selects.
 */
#include "core/levels_variables_editor.h"

#include <algorithm>

#include "core/managers.h"
#include "core/storage_manager.h"

namespace QB::Game::Data {

int LevelsVariablesEditor::GetNewRandomCharacterCount() const {
  if (m_Counts.empty()) return k_DefaultCharacterCount;
  auto& storage = Managers::Managers::Instance()->Storage;
  int level = storage ? storage->CurrentLevel() : 1;
  // With three entries, level 2 reads index 1 and level 9 is held at index 2.
  int index = std::clamp(level - 1, 0, int(m_Counts.size()) - 1);
  return m_Counts[size_t(index)].Value();
}

}  // namespace QB::Game::Data
