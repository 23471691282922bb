#include "game/arena/arena.h"

#include "platform/engine/type_registry.h"

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::Arena);
