#pragma once
#include "ui/pool_manager_base.h"

namespace QB::Game::Managers {

// Reached as PoolManager::Instance(); the game adds nothing to the SDK's pool.
class PoolManager : public TovrinSDKSlim::PoolManagerBase {};

}  // namespace QB::Game::Managers
