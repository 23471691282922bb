/*
 * Gives the game its own analytics singleton class, adding just an execution order to the base.
 */
#pragma once
#include "analytics/analytics_manager_base.h"
#include "core/execution_order_base.h"

namespace QB::Game::Managers {

class AnalyticsManager : public TovrinSDKSlim::AnalyticsManagerBase {
  ENGINE_EXECUTION_ORDER(TovrinSDKSlim::eExecutionOrderBase::AnalyticsManager)
};

}  // namespace QB::Game::Managers
