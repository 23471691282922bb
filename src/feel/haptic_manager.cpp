#include "feel/haptic_manager.h"

#include "platform/engine/type_registry.h"

namespace TovrinSDKSlim {

void HapticManager::Haptic(HapticTypes i_Type, bool i_DefaultToRegularVibrate, bool i_AlsoRumble) {}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::HapticManager);
