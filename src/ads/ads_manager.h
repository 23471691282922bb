/*
 * Names the game's own ads manager and sets its execution order.
 */
#pragma once
#include "ads/ads_manager_base.h"

namespace QB::Game::Managers {

class AdsManager : public TovrinSDKSlim::AdsManagerBase {
  ENGINE_EXECUTION_ORDER(TovrinSDKSlim::eExecutionOrderBase::AdsManager)
};

}  // namespace QB::Game::Managers
