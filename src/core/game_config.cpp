/*
 * Puts the game's tuning object behind the SDK's configuration interface, so SDK and game code
 * reach the same instance, and ties each section to its key in the asset.
 */
#include "core/game_config.h"

#include "platform/engine/type_registry.h"

namespace QB::Game::Data {

namespace {
// The constant exists only to run SetSource during static initialisation; the lambdas run later,
// when a configuration is asked for.
const bool s_IsSource =
    TovrinSDKSlim::GameConfigBase::SetSource([]() -> TovrinSDKSlim::GameConfigBase* { return GameConfig::Instance(); },
                                             []() -> TovrinSDKSlim::GameConfigBase& { return GameConfig::Current(); });
}  // namespace

GameConfig& GameConfig::Current() {
  // Looked up on each call, so an asset that appears later takes over from the defaults.
  if (GameConfig* config = Instance()) return *config;
  static GameConfig s_Defaults;
  return s_Defaults;
}

void GameConfig::Reflect(engine::Reflector& r) {
  GameConfigBase::Reflect(r);
  r.Field("Debug", Debug);
  r.Field("Input", Input);
  r.Field("GamePlay", GamePlay);
  r.Field("Levels", Levels);
  r.Field("HUD", HUD);
  r.Field("Menus", Menus);
  r.Field("Player", Player);
  r.Field("Camera", Camera);
  r.Field("Templates", Templates);
  r.Field("Settings", Settings);
  r.Field("Fade", Fade);
}

}  // namespace QB::Game::Data

ENGINE_REGISTER_ASSET(QB::Game::Data::GameConfig);
