#pragma once
// The game's half of the framework's storage pair: Tap Rush stores nothing beyond the framework's player data (the
// best score is its HighScore).
#include "core/storage_manager_base.h"

namespace QB::Game::Managers {

class StorageManager : public TovrinSDKSlim::StorageManagerBase {};

}  // namespace QB::Game::Managers
