#pragma once
#include "core/execution_order_base.h"

namespace QB::Game::Managers {

// The game's orders; it adds none to the SDK's.
class eExecutionOrder : public TovrinSDKSlim::eExecutionOrderBase {};

}  // namespace QB::Game::Managers
