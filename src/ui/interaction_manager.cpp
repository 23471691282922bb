#include "ui/interaction_manager.h"

#include "platform/engine/type_registry.h"

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::InteractionManager);
