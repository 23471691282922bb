#include "analytics/analytics_manager_base.h"

#include "core/managers_base.h"
#include "core/storage_manager_base.h"
#include "ui/interaction_manager.h"
#include "ui/rate_us_popup.h"

namespace TovrinSDKSlim {

namespace {
// A scene without a registry offers nothing; none is made as a side effect.
void offerRateUs(ePopupMode i_Mode) {
  ManagersBase* managers = ManagersBase::CurrentIfAny();
  if (!managers) return;
  InteractionManager* interaction = managers->InteractionManager.Get();
  StorageManagerBase* storage = managers->Storage.Get();
  if (!interaction || !storage) return;
  if (RateUsPopUp* popup = interaction->RateUsPopup.Get())
    popup->TryShowRateUsOnSpecificLevel(storage->CurrentLevel(), i_Mode);
}
}  // namespace

void AnalyticsManagerBase::LevelLoaded() {
  offerRateUs(ePopupMode::LevelLoad);
}

void AnalyticsManagerBase::LevelCompleted() {
  offerRateUs(ePopupMode::LevelComplete);
}

}  // namespace TovrinSDKSlim
