#include "app/game_setup.h"

#include <filesystem>

#include "platform/engine/assets.h"
#include "platform/engine/template.h"

namespace app {

void LoadGame() {
  std::filesystem::path dir = engine::Assets::Root() / "config";
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".json") engine::Assets::LoadAsset(entry.path().string());
  engine::LoadScene("scenes/Game.json");
}

}  // namespace app
