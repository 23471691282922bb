#include "game/balls/ball_base.h"

#include "platform/engine/type_registry.h"

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallBase);
