/*
 * Registers the game's sound manager, whose behaviour is inherited, as a singleton.
 */
#include "ui/sound_manager.h"

TOVRIN_REGISTER_SINGLETON(QB::Game::Managers::SoundManager);
