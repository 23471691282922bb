#pragma once
// The SDK's haptic player, held by the manager registry. Playing does nothing yet: the checks of the registry switch
// and the player's vibration setting, and the platform haptics, come with the haptics work.
#include "platform/engine/component.h"

namespace TovrinSDKSlim {

// The kinds of haptic a phone's haptics facility offers.
enum class HapticTypes {
  Selection,
  Success,
  Warning,
  Failure,
  LightImpact,
  MediumImpact,
  HeavyImpact,
  RigidImpact,
  SoftImpact,
  None
};

class HapticManager : public engine::Component {
 public:
  // i_DefaultToRegularVibrate: fall back to a plain vibration where the type is not supported;
  // i_AlsoRumble: also rumble a connected controller.
  void Haptic(HapticTypes i_Type, bool i_DefaultToRegularVibrate, bool i_AlsoRumble);
};

}  // namespace TovrinSDKSlim
