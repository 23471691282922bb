#include "analytics/analytics_manager.h"

// Only the game's class is registered, as with every SDK base whose singleton is the game's class.
TOVRIN_REGISTER_SINGLETON(QB::Game::Managers::AnalyticsManager);
