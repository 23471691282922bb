#pragma once
#include "core/storage_manager_base.h"

namespace QB::Game::Managers {

// The game keeps no data of its own beyond the SDK's.
class StorageManager : public TovrinSDKSlim::StorageManagerBase {};

}  // namespace QB::Game::Managers
