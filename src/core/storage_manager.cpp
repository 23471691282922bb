#include "core/storage_manager.h"

ENGINE_REGISTER_COMPONENT(QB::Game::Managers::StorageManager);
