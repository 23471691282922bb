#include "ui/pool_manager.h"

#include "platform/engine/type_registry.h"

ENGINE_REGISTER_COMPONENT(QB::Game::Managers::PoolManager);
