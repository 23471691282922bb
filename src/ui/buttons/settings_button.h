/*
 * Ties a button on this object or below it to the settings screen.
 */
#pragma once
// Opens the settings screen when tapped.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace TovrinSDKSlim::UI {

class ExtendedButton;

class SettingsButton : public engine::Component {
 public:
  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Set by data, or looked up on enable while empty.
  engine::Ref<ExtendedButton> m_SettingsButton;
  // Holds the click connection from enable to disable.
  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim::UI
