#pragma once
#include "ui/menu_manager_base.h"

namespace QB::Game::Managers {

// Reached as MenuManager::Instance(), which yields the SDK base: the game adds nothing to the menus.
class MenuManager : public TovrinSDKSlim::MenuManagerV1::MenuManagerBase {
  ENGINE_EXECUTION_ORDER(TovrinSDKSlim::eExecutionOrderBase::MenuManager)
};

}  // namespace QB::Game::Managers
