#pragma once
// All tuning of the game in one asset (assets/config/GameConfig.json), read through GameConfig::Instance(). The
// running game only reads it, except the debug flag that a shortcut flips; that change is not written back.
#include "core/debug_variables_editor.h"
#include "core/fade_data.h"
#include "core/game_config_base.h"
#include "core/menu_variables_editor.h"

namespace QB::Game::Data {

class GameConfig : public TovrinSDKSlim::GameConfigBase {
 public:
  DebugVariablesEditor Debug;
  MenuVariablesEditor Menus;
  TovrinSDKSlim::FadeData Fade;

  // The asset, or constructor defaults when none ships: game logic reads through this and never meets an empty
  // configuration.
  static const GameConfig& Current();

  void Reflect(engine::Reflector& r) override;
};

}  // namespace QB::Game::Data
