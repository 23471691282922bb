/*
 * Forwards show and close requests to the rate-us popup and hands it a look at start; with no
 * popup set, the calls do nothing.
 */
#include "ui/interaction_manager.h"

#include "platform/engine/type_registry.h"

namespace TovrinSDKSlim {

void InteractionManager::Start() {
  // Without the flag the popup keeps the schema it already has.
  if (RateUsPopUp* popup = RateUsPopup.Get(); popup && HasSelectedSchema) popup->SelectedSchema = SelectedSchema;
}

void InteractionManager::ShowRateUsPopup() {
  if (RateUsPopUp* popup = RateUsPopup.Get()) popup->ShowRateUs();
}

void InteractionManager::CloseRateUsPopup() {
  if (RateUsPopUp* popup = RateUsPopup.Get()) popup->CloseRateUs();
}

void InteractionManager::Reflect(engine::Reflector& r) {
  r.Field("RateUsPopup", RateUsPopup);
  r.Field("SelectedSchema", SelectedSchema);
  r.Field("HasSelectedSchema", HasSelectedSchema);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::InteractionManager);
