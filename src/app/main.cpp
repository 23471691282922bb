// crowdsumo: the game, its headless runner and its data tools.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "app/game_setup.h"
#include "app/level_runner.h"
#include "app/prefs_tool.h"
#include "app/ui_dump.h"
#include "app/window_game.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"

namespace {

constexpr int k_ExitDataError = 2;

int runHeadless(const app::Options& o) {
  // Nothing is drawn: work only a renderer reads may be skipped.
  engine::Application::SetBatchMode(true);
  engine::Random::InitState(o.seed);
  engine::Runtime runtime;
  app::LoadGame();
  if (o.uiDump) {
    while (engine::Time::time() + 1e-9 < o.uiDumpAt) runtime.RunFrame(1.f / 60.f);
    std::printf("%s\n", app::DumpInterface().dump().c_str());
    return 0;
  }
  if (o.levels > 0) return app::LevelRunner(*app::Bot::Parse(o.bot), o.json, o.claim).Run(o.levels);
  runtime.RunFrames(o.frames);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto options = app::ParseCommandLine(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "crowdsumo: %s\n%s", error.c_str(), app::Usage());
    return k_ExitDataError;
  }
  const app::Options& o = *options;
  if (o.mode == app::Options::Mode::Help) {
    std::printf("%s", app::Usage());
    return 0;
  }
  if (o.mode == app::Options::Mode::PrefsDump) return app::DumpPrefs(o.dataDir);

  std::error_code ec;
  std::filesystem::create_directories(o.dataDir, ec);
  if (ec) {
    std::fprintf(stderr, "crowdsumo: cannot create the data folder %s: %s\n", o.dataDir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  // Absolute: a relative root would be resolved a second time against itself.
  if (!o.assetsDir.empty()) engine::Assets::SetRoot(std::filesystem::absolute(o.assetsDir).string());
  engine::Application::SetPersistentDataPath(o.dataDir);
  engine::prefs::PlayerPrefs::Open(std::filesystem::path(o.dataDir) / "prefs.sqlite3");
  try {
    return o.mode == app::Options::Mode::Window ? app::RunWindow(o) : runHeadless(o);
  } catch (const engine::LoadError& e) {
    std::fprintf(stderr, "crowdsumo: %s\n", e.what());
    return k_ExitDataError;
  }
}
