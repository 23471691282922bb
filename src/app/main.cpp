// crowdsumo: the game, its headless runner and its data tools.
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/command_line.h"
#include "app/events_tool.h"
#include "app/game_setup.h"
#include "app/level_runner.h"
#include "app/prefs_tool.h"
#include "app/promo_tool.h"
#include "app/stop_signal.h"
#include "app/ui_dump.h"
#include "app/window_game.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/template.h"
#include "platform/prefs/folder_lock.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/url_opener.h"

namespace {

constexpr int k_ExitDataError = 2;
constexpr int k_ExitDataFolder = 1;

// The data folder of a headless run given none: made fresh and removed at the end, so that a bot never plays on the
// player's save.
class ScratchFolder {
 public:
  static std::unique_ptr<ScratchFolder> Make(std::string& error) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string path = (base / "crowdsumo-XXXXXX").string();
    if (!::mkdtemp(path.data())) {
      error = "cannot make a temporary data folder in " + base.string() + " (" + std::strerror(errno) + ")";
      return nullptr;
    }
    return std::unique_ptr<ScratchFolder>(new ScratchFolder(path));
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
  }
  const std::filesystem::path& path() const { return m_Path; }

 private:
  explicit ScratchFolder(std::filesystem::path path) : m_Path(std::move(path)) {}
  std::filesystem::path m_Path;
};

int runHeadless(const app::Options& o) {
  // Nothing is drawn: work only a renderer reads may be skipped.
  engine::Application::SetBatchMode(true);
  engine::Random::InitState(o.seed);
  engine::Runtime runtime;
  app::LoadGame();
  constexpr float k_Frame = 1.f / 60.f;
  if (o.uiDump) {
    while (engine::Time::time() + 1e-9 < o.uiDumpAt && !app::StopSignal()) runtime.RunFrame(k_Frame);
    if (app::StopSignal()) return app::StoppedStatus();
    std::printf("%s\n", app::DumpInterface().dump().c_str());
    return 0;
  }
  if (o.levels > 0) return app::LevelRunner(*app::Bot::Parse(o.bot), o.json, o.claim).Run(o.levels);
  for (int i = 0; i < o.frames && !runtime.QuitRequested() && !app::StopSignal(); ++i) runtime.RunFrame(k_Frame);
  return app::StopSignal() ? app::StoppedStatus() : 0;
}

// Whatever the run wrote is closed here, before the folder's lock is let go, so the next game finds it whole. The
// analytics outbox closed with the run's runtime, before this (the session's end, at most a second of upload, the
// outbox committed): the suite is that runtime's service.
void closeStores() {
  engine::prefs::PlayerPrefs::UseInMemory();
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
  if (o.mode == app::Options::Mode::PrefsClear) return app::ClearPrefs(o.dataDir, o.yes);
  if (o.mode == app::Options::Mode::EventsDump) return app::DumpEvents(o.dataDir, o.stats);
  if (o.mode == app::Options::Mode::PromoChunks) return app::WritePromoChunks(o);
  if (o.mode == app::Options::Mode::PromoBanner) return app::MakePromoBanner(o);
  const bool headless = o.mode == app::Options::Mode::Headless;
  const bool promo = o.mode == app::Options::Mode::Promo;
  if (!headless)
    if (std::string why = app::NoDisplay(); !why.empty()) return app::NoWindow(why, o);

  std::unique_ptr<ScratchFolder> scratch;
  std::filesystem::path dataDir = o.dataDir;
  if ((headless && !o.dataDirGiven) || promo) {
    scratch = ScratchFolder::Make(error);
    if (!scratch) {
      std::fprintf(stderr, "crowdsumo: %s\n", error.c_str());
      return k_ExitDataFolder;
    }
    dataDir = scratch->path();
    if (!promo)
      std::fprintf(stderr, "crowdsumo: no --data-dir, so this run plays in a fresh folder, removed at the end: %s\n",
                   dataDir.c_str());
  } else {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
      std::fprintf(stderr, "crowdsumo: cannot create the data folder %s: %s\n", dataDir.c_str(), ec.message().c_str());
      return k_ExitDataFolder;
    }
  }
  // Before the store opens: two games on one folder would each overwrite what the other stored.
  auto lock = engine::prefs::FolderLock::Acquire(dataDir, error);
  if (!lock) {
    std::fprintf(stderr, "crowdsumo: %s\n", error.c_str());
    return k_ExitDataFolder;
  }
  app::CatchStopSignals();
  // Absolute: a relative root would be resolved a second time against itself.
  if (!o.assetsDir.empty()) engine::Assets::SetRoot(std::filesystem::absolute(o.assetsDir).string());
  engine::Application::SetPersistentDataPath(dataDir.string());
  // Links the game builds go through the opener's rules; headless ones are only recorded.
  engine::services::UrlOpener::Install();
  engine::prefs::PlayerPrefs::Open(dataDir / "prefs.sqlite3");
  int status = 0;
  try {
    status = headless ? runHeadless(o) : promo ? app::MakePromoClip(o) : app::RunWindow(o);
  } catch (const engine::LoadError& e) {
    std::fprintf(stderr, "crowdsumo: %s\n", e.what());
    status = k_ExitDataError;
  }
  closeStores();
  return status;
}
