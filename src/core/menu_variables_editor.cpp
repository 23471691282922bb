#include "core/menu_variables_editor.h"

#include "core/managers.h"
#include "core/storage_manager.h"

namespace QB::Game::Data {

bool MenuVariablesEditor::GameplaySceenData::ShowTutorialDragBalls() const {
  auto& storage = Managers::Managers::Instance()->Storage;
  return storage && storage->CurrentLevel() <= m_TutorialDragBallsLevel;
}

}  // namespace QB::Game::Data
