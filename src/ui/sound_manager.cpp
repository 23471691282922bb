#include "ui/sound_manager.h"

ENGINE_REGISTER_COMPONENT(QB::Game::Managers::SoundManager);
