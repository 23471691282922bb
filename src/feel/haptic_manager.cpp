#include "feel/haptic_manager.h"

#include "core/managers_base.h"
#include "core/storage_manager_base.h"
#include "platform/engine/type_registry.h"
#include "platform/services/haptics.h"

namespace TovrinSDKSlim {

namespace {
using engine::services::HapticType;
// The platform's list mirrors the SDK's value for value, so a cast carries the type across.
static_assert(int(HapticTypes::LightImpact) == int(HapticType::LightImpact) &&
              int(HapticTypes::HeavyImpact) == int(HapticType::HeavyImpact) &&
              int(HapticTypes::None) == int(HapticType::None));
}  // namespace

void HapticManager::Haptic(HapticTypes i_Type, bool i_DefaultToRegularVibrate, bool i_AlsoRumble) {
  // IsInstanceNull, not Instance(): a haptic must never create a registry, e.g. while the scene is torn down.
  if (ManagersBase::IsInstanceNull()) return;
  ManagersBase* managers = ManagersBase::Current();
  if (!managers->IsHapticEnabled) return;
  auto* storage = managers->Storage.Get();
  if (!storage || !storage->IsVibrationOn()) return;
  engine::services::Haptics::Current().Play(static_cast<HapticType>(i_Type), i_DefaultToRegularVibrate, i_AlsoRumble);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::HapticManager);
