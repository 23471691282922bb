#include "ads/ads_manager.h"

// Only the game's class is registered: a bare base is no AdsManager, so AdsManager::Instance() would never find it.
ENGINE_REGISTER_COMPONENT(QB::Game::Managers::AdsManager);
