#include "core/game_config.h"

#include "platform/engine/type_registry.h"

namespace QB::Game::Data {

const GameConfig& GameConfig::Current() {
  if (const GameConfig* config = Instance()) return *config;
  static const GameConfig s_Defaults;
  return s_Defaults;
}

void GameConfig::Reflect(engine::Reflector& r) {
  GameConfigBase::Reflect(r);
  r.Field("Debug", Debug);
  r.Field("Menus", Menus);
  r.Field("Fade", Fade);
}

}  // namespace QB::Game::Data

ENGINE_REGISTER_ASSET(QB::Game::Data::GameConfig);
