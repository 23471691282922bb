#pragma once
#include "ui/sound_manager_base.h"

namespace QB::Game::Managers {

// The game plays and mutes sound exactly as the SDK does.
class SoundManager : public TovrinSDKSlim::SoundManagerV1::SoundManagerBase {
  ENGINE_EXECUTION_ORDER(TovrinSDKSlim::eExecutionOrderBase::SoundManager)
};

}  // namespace QB::Game::Managers
