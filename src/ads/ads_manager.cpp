#include "ads/ads_manager.h"

// Only the game's class is registered: a bare base is no AdsManager, so AdsManager::Instance() would never find it.
TOVRIN_REGISTER_SINGLETON(QB::Game::Managers::AdsManager);
