/*
 * Registers the game's storage class so that framework code can create it.
 */
#include "core/storage_manager.h"

TOVRIN_REGISTER_SINGLETON(QB::Game::Managers::StorageManager);
