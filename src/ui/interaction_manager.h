#pragma once
// Entry point of the rate-us popup in the manager registry; the popup itself comes with the rate-us work.
#include "platform/engine/component.h"

namespace TovrinSDKSlim {

class InteractionManager : public engine::Component {};

}  // namespace TovrinSDKSlim
