#pragma once
#include "core/managers_base.h"

namespace QB::Game::Managers {

// The game's registry; it holds no manager beyond the SDK's.
class Managers : public TovrinSDKSlim::ManagersBase {};

}  // namespace QB::Game::Managers
