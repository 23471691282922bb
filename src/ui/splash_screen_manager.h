#pragma once
// Held by the manager registry; this game shows no splash screen of its own, so it has no behaviour.
#include "platform/engine/component.h"

namespace TovrinSDKSlim {

class SplashScreenManager : public engine::Component {};

}  // namespace TovrinSDKSlim
