#pragma once
// Entry point of the rate-us popup in the manager registry (debug tools and the analytics hooks reach it here).
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "ui/rate_us_popup.h"

namespace TovrinSDKSlim {

class InteractionManager : public engine::Component {
 public:
  engine::Ref<RateUsPopUp> RateUsPopup;
  // The popup's look; given to the popup when it starts.
  RateUsPopupSchema SelectedSchema;
  bool HasSelectedSchema = false;

  void ShowRateUsPopup();
  void CloseRateUsPopup();
  void Reflect(engine::Reflector& r) override;

 protected:
  void Start() override;
};

}  // namespace TovrinSDKSlim
