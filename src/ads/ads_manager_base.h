#pragma once
// The single entry point for advertising: banner, interstitials between levels, rewarded videos. For now the level
// notifications and banner requests are accepted and do nothing; mediation, pacing and callbacks come with the ads
// subsystem.
#include <string>

#include "core/execution_order_base.h"
#include "core/singleton.h"

namespace QB::Game::Managers {
class AdsManager;
}

namespace TovrinSDKSlim {

class AdsManagerBase : public Singleton<QB::Game::Managers::AdsManager> {
  ENGINE_EXECUTION_ORDER(eExecutionOrderBase::AdsManager)
 public:
  virtual void LevelLoaded() {}
  virtual void LevelCompleted() {}
  virtual void LevelFailed() {}
  // A debug level shortcut was used.
  virtual void SetShortcutKeyPress() {}
  virtual void ShowBanner(const std::string& i_PlacementName) {}
  virtual void HideBanner() {}
};

}  // namespace TovrinSDKSlim
