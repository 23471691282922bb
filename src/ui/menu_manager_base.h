#pragma once
// Opens and closes screens by their class name ("Screen_Welcome") and answers which are open. Until the screen
// registry exists every name counts as a screen that opens and closes at once, so IsScreenOpened already answers
// as the game manager needs.
#include <string>
#include <string_view>
#include <vector>

#include "core/execution_order_base.h"
#include "core/singleton.h"

namespace TovrinSDKSlim::MenuManagerV1 {

class MenuManagerBase : public Singleton<MenuManagerBase> {
  ENGINE_EXECUTION_ORDER(eExecutionOrderBase::MenuManager)
 public:
  // Names of the screens whose opening has finished and whose closing has not; a screen opened twice is listed twice.
  std::vector<std::string> OpenedScreens;

  void OpenMenuScreen(std::string_view i_MenuScreen);
  void CloseMenuScreen(std::string_view i_MenuScreen);
  bool IsScreenOpened(std::string_view i_MenuScreen) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  virtual void OnCoreLoop_Reset();
};

}  // namespace TovrinSDKSlim::MenuManagerV1
