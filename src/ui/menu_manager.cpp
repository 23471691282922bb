/*
 * Registers the game's menu manager, whose behaviour comes from its base.
 */
#include "ui/menu_manager.h"

ENGINE_REGISTER_COMPONENT(QB::Game::Managers::MenuManager);
