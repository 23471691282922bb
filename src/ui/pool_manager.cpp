/*
 * Registers PoolManager as a singleton; its pooling behaviour is inherited.
 */
#include "ui/pool_manager.h"

#include "platform/engine/type_registry.h"

TOVRIN_REGISTER_SINGLETON(QB::Game::Managers::PoolManager);
