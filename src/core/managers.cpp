#include "core/managers.h"

ENGINE_REGISTER_COMPONENT(QB::Game::Managers::Managers);
