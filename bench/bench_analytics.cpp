// Cost on the main thread of one common analytics event: the social network's parameters built and handed to its
// client, and the design event to the analytics client (the level-started event, five parameters), then the whole
// level-started trigger (also the progression and AppMetrica events). The suite is opened with an outbox file in a
// temporary folder, as the game opens it; the clients hand each event to the outbox's queue, which a writer thread
// commits. One iteration is one event or one trigger, so "Time" is the per-event figure.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/analytics_manager.h"
#include "core/managers.h"
#include "core/storage_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/services/measurement.h"

namespace {

namespace fs = std::filesystem;
using TovrinSDKSlim::AnalyticsManagerBase;
using TovrinSDKSlim::kv;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "bench-analytics-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    m_Dir = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(m_Dir, ec);
  }
  const fs::path& Dir() const { return m_Dir; }

 private:
  fs::path m_Dir;
};

// The managers the fan-out reads, the suite open and every service started (the frames after the first one).
struct Game {
  explicit Game(const TempFolder& i_Folder)
      : rt(engine::RuntimeOptions{CROWDSUMO_ASSETS, 0, i_Folder.Dir() / "prefs.sqlite3"}) {
    engine::services::MeasurementSettings settings;
    settings.outboxFile = i_Folder.Dir() / "analytics.sqlite3";
    std::string error;
    if (!engine::services::Measurement::Current().Open(settings, error)) std::fprintf(stderr, "%s\n", error.c_str());
    const nlohmann::json scene = {
        {"name", "Managers"},
        {"components", {{{"type", "Managers"}, {"Storage", "Storage"}, {"Analytics", "Analytics"}}}},
        {"children",
         {{{"name", "Storage"}, {"components", {{{"type", "StorageManager"}, {"DefaultStartlevel", 1}}}}},
          {{"name", "Analytics"},
           {"components",
            {{{"type", "AnalyticsManager"}, {"IsCurrentLevelZeroBased", false}, {"SendGameLaunchEvent", false}}}}}}},
    };
    root = engine::Instantiate(engine::ParseTemplate(scene, "bench_analytics.json"));
    manager = root->transform().Find("Analytics")->gameObject().GetComponent<QB::Game::Managers::AnalyticsManager>();
    for (int i = 0; i < 3; ++i) rt.RunFrame(1.f / 60);
    QB::Game::Managers::Managers::Instance()->Storage->SetCurrentLevel(5);
  }
  ~Game() {
    engine::services::Measurement::Current().Close(0);
    rt.DestroyAll();
  }
  engine::Runtime rt;
  engine::GameObject* root = nullptr;
  AnalyticsManagerBase* manager = nullptr;
};

void BM_LogEventFanOut(benchmark::State& state) {
  TempFolder folder;
  Game game(folder);
  const std::vector<kv> params = {kv("CurrentScore", 120), kv("HighScore", 900), kv("CurrentLevel", 5),
                                  kv("HighScoreLevel", 5), kv("CurrentLevelAttempts", 3)};
  for (auto _ : state) game.manager->LogEvent("LevelStarted", "LevelId", "05", 0, params);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogEventFanOut)->Unit(benchmark::kMicrosecond)->Iterations(20000);

void BM_LevelStartedTrigger(benchmark::State& state) {
  TempFolder folder;
  Game game(folder);
  for (auto _ : state) game.manager->LevelStarted();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LevelStartedTrigger)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace

BENCHMARK_MAIN();
