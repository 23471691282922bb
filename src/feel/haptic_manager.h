#pragma once
// The SDK's haptic player, held by the manager registry: plays a haptic through the platform's haptics facility when
// the registry's switch and the player's vibration setting both allow it.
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
  // Nothing plays while no registry is registered, its IsHapticEnabled is off, or vibration is off in the player's
  // data.
  void Haptic(HapticTypes i_Type, bool i_DefaultToRegularVibrate, bool i_AlsoRumble);
};

}  // namespace TovrinSDKSlim

namespace engine {
template <>
struct EnumNames<TovrinSDKSlim::HapticTypes> {
  static constexpr const char* const k_Names[] = {"Selection",    "Success",     "Warning",
                                                  "Failure",      "LightImpact", "MediumImpact",
                                                  "HeavyImpact",  "RigidImpact", "SoftImpact",
                                                  "None"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 10;
};
}  // namespace engine
