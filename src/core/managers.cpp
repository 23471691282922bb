/*
 * Registers the game's registry class so that framework code can create it.
 */
#include "core/managers.h"

TOVRIN_REGISTER_SINGLETON(QB::Game::Managers::Managers);
