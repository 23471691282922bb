#include "analytics/analytics_manager.h"

#include "core/game_settings.h"
#include "core/managers.h"
#include "core/storage_manager.h"
#include "ui/interaction_manager.h"
#include "ui/rate_us_popup.h"

namespace TovrinSDKSlim {

namespace {
// A scene without a registry offers nothing; none is made as a side effect.
void offerRateUs(ePopupMode i_Mode) {
  QB::Game::Managers::Managers* managers = QB::Game::Managers::Managers::Existing();
  if (!managers) return;
  InteractionManager* interaction = managers->InteractionManager.Get();
  QB::Game::Managers::StorageManager* storage = managers->Storage.Get();
  if (!interaction || !storage) return;
  if (RateUsPopUp* popup = interaction->RateUsPopup.Get())
    popup->TryShowRateUsOnSpecificLevel(storage->CurrentLevel(), i_Mode);
}
}  // namespace

void AnalyticsManagerBase::LevelLoaded() { offerRateUs(ePopupMode::LevelLoad); }

void AnalyticsManagerBase::LevelCompleted() { offerRateUs(ePopupMode::LevelComplete); }

}  // namespace TovrinSDKSlim

// Only the game's class is registered, as with every SDK base whose singleton is the game's class.
ENGINE_REGISTER_COMPONENT(QB::Game::Managers::AnalyticsManager);
