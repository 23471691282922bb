/*
 * Puts the component, which adds no members, in the engine's type registry.
 */
#include "ui/splash_screen_manager.h"

#include "platform/engine/type_registry.h"

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::SplashScreenManager);
