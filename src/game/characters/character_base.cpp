#include "game/characters/character_base.h"

#include "platform/engine/type_registry.h"

ENGINE_REGISTER_COMPONENT(QB::Game::Characters::CharacterBase);
