#include "analytics/analytics_manager.h"

// Only the game's class is registered, as with every SDK base whose singleton is the game's class.
ENGINE_REGISTER_COMPONENT(QB::Game::Managers::AnalyticsManager);
