#pragma once
// All tuning of the game in one asset (assets/config/GameConfig.json), read through GameConfig::Instance(). The
// running game only reads it, with two exceptions kept for the whole process and never written back: the enemy
// colour pool (Settings.EnemyCharacter.Colors) and the debug flag that a shortcut flips.
#include "core/camera_variables_editor.h"
#include "core/debug_variables_editor.h"
#include "core/fade_data.h"
#include "core/game_config_base.h"
#include "core/game_play_variables_editor.h"
#include "core/hud_variables_editor.h"
#include "core/input_variables_editor.h"
#include "core/levels_variables_editor.h"
#include "core/menu_variables_editor.h"
#include "core/player_variables_editor.h"
#include "core/settings_data.h"
#include "core/templates_data.h"

namespace QB::Game::Data {

class GameConfig : public TovrinSDKSlim::GameConfigBase {
 public:
  DebugVariablesEditor Debug;
  InputVariablesEditor Input;
  GamePlayVariablesEditor GamePlay;
  LevelsVariablesEditor Levels;
  HUDVariablesEditor HUD;
  MenuVariablesEditor Menus;
  PlayerVariablesEditor Player;
  CameraVariablesEditor Camera;
  TemplatesData Templates;
  SettingsData Settings;
  TovrinSDKSlim::FadeData Fade;

  // The asset, or constructor defaults when none ships: game logic reads through this and never meets an empty
  // configuration. Mutable for the run-time state above.
  static GameConfig& Current();

  TovrinSDKSlim::DebugVariablesEditorBase& DebugBase() override { return Debug; }
  const TovrinSDKSlim::InputVariablesEditorBase& InputBase() const override { return Input; }
  const TovrinSDKSlim::HUDVariablesEditorBase& HUDBase() const override { return HUD; }
  const TovrinSDKSlim::FadeData& FadeBase() const override { return Fade; }
  const TovrinSDKSlim::MenuVariablesEditorBase& MenusBase() const override { return Menus; }

  void Reflect(engine::Reflector& r) override;
};

}  // namespace QB::Game::Data
