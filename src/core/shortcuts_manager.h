#pragma once
// Debug shortcuts: drive the game loop by name from the registry's editor buttons and the on-screen game-loop
// buttons. Acts only in debug mode (debug build and the configuration's debug flag).
#include <array>
#include <string_view>

#include "core/singleton.h"
#include "platform/engine/event.h"

namespace TovrinSDKSlim {

class ShortcutsManager : public Singleton<ShortcutsManager> {
 public:
  static constexpr std::string_view k_LevelComplete = "Level Complete";
  static constexpr std::string_view k_LevelFailedWithRevive = "Level Failed With Revive";
  static constexpr std::string_view k_LevelFailed = "Level Failed";
  static constexpr std::string_view k_PreviousLevel = "Previous Level";
  static constexpr std::string_view k_NextLevel = "Next Level";
  static constexpr std::string_view k_ResetLevel = "Reset Level";
  static constexpr std::string_view k_ResetGame = "Reset Game";
  static constexpr std::string_view k_ToggleGameLoopButtons = "Toggle GameLoop Buttons";
  static constexpr std::string_view k_ShowBanner = "Show Banner";
  static constexpr std::string_view k_HideBanner = "Hide Banner";

  // Any other name does nothing.
  void TriggerShortcut(std::string_view i_Type);

  // The action behind one of the seven game-loop names (k_LevelComplete ... k_ResetGame), to which the game manager
  // adds its Simulate operation while enabled; null for any other name.
  engine::Event<>* GameLoopAction(std::string_view i_Type);

 protected:
  // Forgets every registered action.
  void OnDisable() override;

 private:
  struct Action {
    std::string_view name;
    engine::Event<> event;
  };
  std::array<Action, 7> m_GameLoopActions{{{k_LevelComplete, {}},
                                           {k_LevelFailedWithRevive, {}},
                                           {k_LevelFailed, {}},
                                           {k_PreviousLevel, {}},
                                           {k_NextLevel, {}},
                                           {k_ResetLevel, {}},
                                           {k_ResetGame, {}}}};
};

}  // namespace TovrinSDKSlim
